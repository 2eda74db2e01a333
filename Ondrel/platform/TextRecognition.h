#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>

class WorkLimit;

// Optical character recognition of one bitmap through tesseract's LSTM engine.
//
// The recognition languages follow the interface language: English first when it is
// "en", else simplified Chinese first. Tesseract mixes scripts badly when every language
// is loaded at once (simplified text comes back in traditional forms, Chinese lines as
// Cyrillic), so each preferred language is tried as its own pass together with English,
// in the order of preference. The first pass that loads reads the whole image; when its
// mean word confidence stays under confidentPass, the later passes read its two weakest
// lines, and the first that reads them clearly better (Japanese kana, Cyrillic) reads the
// whole image and wins if it is more confident overall. Chinese is read by one model only,
// the first that loads: the simplified and the traditional model each read the other's
// script with the same confidence, in their own characters, so confidence cannot choose
// between them.
//
// A first reading with little confidence may be of a page lying on its side or upside
// down (a scan or photo with no EXIF orientation): tesseract's orientation detection
// ("osd" data) suggests the turns to try, each turned page is read with the same pass,
// and a clearly more confident reading replaces the first. Without that data pages are
// read as they lie (the missing data is logged once).
//
// Each thread keeps its own engines and reuses them; a recognition runs on the calling
// thread and stops at its limit (a WorkLimit: CPU time of that thread, with a wall-clock
// ceiling; tesseract asks before each line it reads, nothing is left running). Call it
// from a worker thread, never the GUI thread.
namespace TextRecognition {

inline constexpr std::chrono::milliseconds timeLimit{10000};
inline constexpr int confidentPass = 90;
// Words tesseract reads with a confidence below this are unsure: mostly misreads (a
// receipt's "HARMONI" read "HARMON", "Invoice" read "Involee"), rarely a word read right.
inline constexpr int unsureConfidence = 30;
// The marks around an unsure word in Reading::unsure (private-use characters, which no
// recognised text holds).
inline constexpr char16_t unsureOpen = 0xE000;
inline constexpr char16_t unsureClose = 0xE001;

// A page as recognition read it: the text, and every line of it that holds unsure words,
// with those words between unsureOpen and unsureClose.
struct Reading
{
    QString text;
    QStringList unsure;
};

// The recognition languages in order of preference, as language identifiers
// ("en-US", "zh-Hans", "zh-Hant", "ja-JP", "ru-RU").
QStringList languages(const QString &interfaceLanguage);
// Tesseract's data name of a language identifier ("zh-Hans" → "chi_sim"), empty if none.
QString tesseractName(const QString &language);
// The passes, in order: each preferred language other than English joined with English,
// the two in their order of preference ("chi_sim+eng", "chi_tra+eng", "eng+jpn",
// "eng+rus"; "eng+chi_sim", ... when English comes first).
QStringList passes(const QString &interfaceLanguage);

// The recognised text lines joined by line breaks, each line trimmed, empty lines left
// out, spaces between CJK characters (and between a digit and a CJK character) removed. Empty text
// for a null or tiny image or a failure (logged as "Marovel: OCR 失败 ..."). When the first
// pass runs past the limit, the lines it read until then (logged as "Marovel: OCR 超时...").
// `limit` is CPU time of the calling thread (see WorkLimit). Uses the interface language that
// Loc reports.
QString recognize(const QImage &image, std::chrono::milliseconds limit = timeLimit);
QString recognize(const QImage &image, const QString &interfaceLanguage,
                  std::chrono::milliseconds limit = timeLimit);
// The same, with the lines that hold unsure words.
Reading read(const QImage &image, std::chrono::milliseconds limit = timeLimit);
Reading read(const QImage &image, const QString &interfaceLanguage,
             std::chrono::milliseconds limit = timeLimit);
// The same within a limit made on the calling thread (a test's own clocks).
Reading read(const QImage &image, const QString &interfaceLanguage, const WorkLimit &limit);

// Stops recognitions in progress and refuses new ones (application shutdown): they end
// at their next word and give empty text, without a log line.
void stopAll();
bool stopped();

// A line of text as the layout analysis found it.
struct Line
{
    QRect box;
    int confidence = 0;
    int block = 0;       // the layout block it was put in
    int words = 0;
    bool figure = false; // holds a digit
    bool label = false;  // ends with a colon, as a label before its value
};

// Whether the layout analysis cut a table's rows in two: a block of short lines of figures
// beside another block at the same height, as the labels and the amounts of a till
// receipt ("Total Amount:" here, "31.00" there), or labels whose values it left out
// altogether. Such a page is read again as one block, which keeps each row whole. Two
// columns of prose are no such table.
bool rowsCutInTwo(const QList<Line> &lines);

// How much a page is enlarged to be read again: a till receipt photographed or scanned
// small (under 1000 pixels across, at least half again as tall) whose lines came out low
// prints letters too small for the recogniser, and is read again at twice its size.
int readingScale(const QSize &size, const QList<Line> &lines);

// Removes single spaces between two CJK characters (ideographs, kana, CJK punctuation,
// full-width forms) or between a digit and such a character: tesseract puts spaces
// between Chinese characters and around the numbers of dates ("2024 年 03 月"). A wider
// gap stays: it separates two columns.
QString joinCjk(const QString &line);

} // namespace TextRecognition
