#include "TextRecognition.h"

#include "FigureReadings.h"
#include "Localization.h"
#include "WorkLimit.h"

#include <QDebug>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTransform>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/osdetect.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cmath>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace TextRecognition {

namespace {

using namespace FigureReadings;

std::atomic<bool> stopFlag{false};

// What tesseract's cancel callback looks at before each line it reads.
struct Watch
{
    const WorkLimit &limit;
    bool overran = false;
};

bool cancelWhenStoppedOrOver(void *data, int)
{
    auto *watch = static_cast<Watch *>(data);
    if (stopFlag.load(std::memory_order_relaxed))
        return true;
    watch->overran = watch->overran || watch->limit.exceeded();
    return watch->overran;
}

void logLine(const QString &line)
{
    qWarning().noquote() << line;
}

void logFailure(const QString &description)
{
    logLine(QStringLiteral("Marovel: OCR 失败 ") + description);
}

// A language whose data cannot be loaded is reported once per process, not per image.
void logMissingOnce(const QString &languages)
{
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker locker(&mutex);
    if (reported.contains(languages))
        return;
    reported.insert(languages);
    logFailure(QStringLiteral("cannot load recognition data for ") + languages);
}

// Tesseract's LSTM layers run OpenMP teams of several threads per recognition; when
// several recognitions run at once these only compete for the same cores. Switching
// parallel regions off for this thread is the run-time form of OMP_THREAD_LIMIT=1 (the
// variable itself is read once, when the OpenMP runtime loads).
void limitToOneThread()
{
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    using SetLevels = void (*)(int);
    if (auto set = reinterpret_cast<SetLevels>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
        set(0);
}

// The data of tesseract's orientation detection, which its older engine runs.
const QString orientationData = QStringLiteral("osd");

// One thread's engines, one per pass and one for orientation detection, loaded when first
// needed and kept (loading costs a few tenths of a second; a pass's data some tens of
// megabytes).
class Engines
{
public:
    tesseract::TessBaseAPI *engine(const QString &languages)
    {
        auto found = m_engines.find(languages);
        if (found != m_engines.end())
            return found->second.get();
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        api->SetVariable("debug_file", "/dev/null");
        const auto mode = languages == orientationData ? tesseract::OEM_TESSERACT_ONLY
                                                       : tesseract::OEM_LSTM_ONLY;
        if (api->Init(nullptr, languages.toUtf8().constData(), mode) != 0) {
            logMissingOnce(languages);
            api.reset();
        }
        return m_engines.emplace(languages, std::move(api)).first->second.get();
    }

private:
    std::map<QString, std::unique_ptr<tesseract::TessBaseAPI>> m_engines;
};

Engines &threadEngines()
{
    thread_local Engines engines;
    return engines;
}

// A first reading below this mean confidence may be of a page lying on its side or upside
// down: text read the wrong way round scores 20 to 55, upright text mostly above 60.
constexpr int uprightConfidence = 60;
// A turned page's reading replaces the first when it is this much more confident.
constexpr int turnMargin = 10;

// Another language is tried on the whole image only when it reads the sample lines with
// this much more confidence.
constexpr int sampleMargin = 10;
// A page read again as one block replaces the first reading unless it is this much less
// confident.
constexpr int tableMargin = 15;
// Lines lower than this (in pixels) are small print that reads better enlarged.
constexpr int smallPrint = 28;
// A first reading shorter than this may have lost faint print to the page's threshold.
constexpr qsizetype faintText = 8;
constexpr qsizetype sampleLines = 2;
// A figure whose every character was read with at least this confidence stays sure when the
// other readings of its line make nothing of it (they read noise, or another part of the
// line); a misread digit scores mostly below it.
constexpr float sureFigureConfidence = 95;
// At most this many lines with figures are read a second time.
constexpr int maxFigureLines = 40;
// A darkened reading of faded print that finds many more lines is taken from this mean
// confidence on: below it, the lines found are mostly the paper's grain.
constexpr int fadedConfidence = 45;

bool isCjk(char32_t c)
{
    return (c >= 0x3000 && c <= 0x303F)       // CJK symbols and punctuation
           || (c >= 0x3040 && c <= 0x30FF)    // kana
           || (c >= 0x31F0 && c <= 0x31FF)    // kana extensions
           || (c >= 0x3400 && c <= 0x4DBF)    // ideographs, extension A
           || (c >= 0x4E00 && c <= 0x9FFF)    // unified ideographs
           || (c >= 0xF900 && c <= 0xFAFF)    // compatibility ideographs
           || (c >= 0xFF01 && c <= 0xFF60)    // full-width forms
           || (c >= 0xFFE0 && c <= 0xFFE6)    // full-width signs
           || (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographs
}

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// Chinese and Japanese set no spaces between characters, nor between a number and the
// character that counts it ("2024年", "3页"); tesseract puts them in.
bool joins(char32_t before, char32_t after)
{
    return (isCjk(before) && isCjk(after)) || (isDigit(before) && isCjk(after)) ||
           (isCjk(before) && isDigit(after));
}

// An 8-bit grey copy of the image with transparency laid on white.
QImage greyscale(const QImage &image)
{
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        return flat.convertToFormat(QImage::Format_Grayscale8);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Whether the page's print is faded: on light paper, hardly a pixel of its middle is
// near black (a till's thermal print gone pale, a light scan). A single threshold for the
// page then keeps only what is dark (a stamped number, a torn edge) and loses the rest.
bool isFadedPrint(const QImage &grey)
{
    const int left = grey.width() / 10, right = grey.width() - left;
    const int top = grey.height() / 10, bottom = grey.height() - top;
    // Every pixel of a small page, every few of a large one: a histogram needs no more.
    const int step = std::max(1, int(std::sqrt(double(grey.width()) * grey.height() / 2e6)));
    std::array<qint64, 256> histogram{};
    qint64 count = 0;
    for (int y = top; y < bottom; y += step) {
        const uchar *line = grey.constScanLine(y);
        for (int x = left; x < right; x += step) {
            ++histogram[line[x]];
            ++count;
        }
    }
    if (count == 0)
        return false;
    qint64 seen = 0;
    int paper = 0;
    while (paper < 255 && (seen += histogram[paper]) < count / 2)
        ++paper;
    if (paper < 180)
        return false; // dark paper or a photograph: not a faded page
    const int inkBelow = paper - 100, greyBelow = paper - 30;
    qint64 dark = 0, pale = 0;
    for (int level = 0; level < greyBelow; ++level)
        (level < inkBelow ? dark : pale) += histogram[level];
    return dark * 100 < count && pale * 100 >= count; // little near-black ink, some pale
}

// The page with its pale greys pulled towards black and its paper left white.
QImage darkened(const QImage &grey)
{
    std::array<uchar, 256> levels;
    for (int level = 0; level < 256; ++level)
        levels[level] = uchar(std::lround(255.0 * std::pow(level / 255.0, 3.0)));
    QImage result = grey.copy();
    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x)
            line[x] = levels[line[x]];
    }
    return result;
}

// A recognised line's text with where its unsure words stand (start, length).
struct FigureWord
{
    qsizetype start = 0;
    qsizetype length = 0;
    float weakest = 0;           // the least confidence of its digits and currency signs
    QList<float> digitConfidence; // each digit's, in order
    QRect box;
};

struct LineText
{
    QString text;
    QList<std::pair<qsizetype, qsizetype>> unsure;
    QList<FigureWord> figureWords;
    int turn = 0; // the clockwise turn that sets the line upright, for a page read on its side
};

struct PassResult
{
    // TimedOut: the limit ended the reading; text and lines hold what was read until then.
    enum Outcome { Done, TimedOut, Failed, Unavailable } outcome = Failed;
    QString text;
    int confidence = -1;
    QList<Line> lines;
    QList<LineText> lineTexts; // beside `lines`, one for each
    QString languages;         // the pass's recognition data
    QStringList unsure; // the lines holding words read below unsureConfidence, marked
};

qsizetype figureLines(const PassResult &pass)
{
    return std::count_if(pass.lines.begin(), pass.lines.end(), [](const Line &l) { return l.figure; });
}

// Runs a recognition until it ends or the limit stops it (tesseract asks before each line
// it reads).
bool recognizeWithin(tesseract::TessBaseAPI *api, const WorkLimit &limit,
                     PassResult::Outcome *outcome)
{
    Watch watch{limit};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelWhenStoppedOrOver;
    monitor.cancel_this = &watch;
    const int status = api->Recognize(&monitor);
    if (stopped()) {
        *outcome = PassResult::Unavailable;
        return false;
    }
    if (watch.overran) {
        *outcome = PassResult::TimedOut;
        return false;
    }
    if (status != 0) {
        *outcome = PassResult::Failed;
        return false;
    }
    return true;
}

// Whether an image's resolution says how large its text is. 72 and 96 dpi are what image
// software writes when it knows none (a camera's JPEG, a picture Qt saves): taking them at
// their word, tesseract reads a photo's or a scan's letters as huge and misreads whole
// lines, while with no resolution it estimates one from the size of the text itself.
bool isTrueResolution(int dpi)
{
    return dpi >= 70 && dpi <= 2400 && dpi != 72 && dpi != 96;
}

// How a pass tells ink from paper: one threshold for the whole page, or one per region,
// which finds faint print (a dot-matrix till's) that the single threshold loses.
enum class Threshold { page, adaptive };

// One recognised line as it is being gathered word by word.
struct LineReading
{
    QString text;
    Line line;
    QList<std::pair<qsizetype, qsizetype>> unsure; // where its unsure words stand: start, length
    QList<FigureWord> figureWords;                 // its words holding figures
    qsizetype searched = 0;                        // where the next word is looked for
    qsizetype index = -1;                          // its place in the pass's boxed lines
};

QString utf8Text(tesseract::ResultIterator &it, tesseract::PageIteratorLevel level)
{
    const std::unique_ptr<char[]> text(it.GetUTF8Text(level));
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

// A character a figure is made of: a digit or a currency sign.
bool isFigureCharacter(QChar c)
{
    return c.isDigit() || c.category() == QChar::Symbol_Currency;
}

// How surely the word's figure characters were read: the least confidence of its digits and
// currency signs (none for a word without any), and each digit's. A figure is only as sure
// as its least sure character: a total whose first digit was a guess reads as confidently
// as a whole word as one read right.
struct FigureConfidence
{
    std::optional<float> weakest;
    QList<float> digits;
};

FigureConfidence figureConfidence(const tesseract::ResultIterator &word)
{
    tesseract::ResultIterator symbol = word;
    FigureConfidence found;
    for (int count = 0; count < 64; ++count) {
        const QString character = utf8Text(symbol, tesseract::RIL_SYMBOL);
        if (!character.isEmpty() && isFigureCharacter(character[0])) {
            const float confidence = symbol.Confidence(tesseract::RIL_SYMBOL);
            found.weakest = found.weakest ? std::min(*found.weakest, confidence) : confidence;
            if (character[0].isDigit())
                found.digits << confidence;
        }
        if (symbol.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL)
            || !symbol.Next(tesseract::RIL_SYMBOL))
            break;
    }
    return found;
}

// Finds the iterator's word in its line and notes it when it was read with little
// confidence, or when it holds a figure one of whose characters was.
void noteWord(tesseract::ResultIterator &it, LineReading &reading)
{
    const QString word = utf8Text(it, tesseract::RIL_WORD);
    if (word.isEmpty())
        return;
    const qsizetype at = reading.text.indexOf(word, reading.searched);
    if (at < 0)
        return;
    reading.searched = at + word.size();
    if (it.Confidence(tesseract::RIL_WORD) < unsureConfidence)
        reading.unsure.append({at, word.size()});
    if (std::any_of(word.begin(), word.end(), isFigureCharacter)) {
        if (const FigureConfidence confidence = figureConfidence(it); confidence.weakest) {
            int left = 0, top = 0, right = 0, bottom = 0;
            const QRect box = it.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)
                                  ? QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
                                  : QRect();
            reading.figureWords.append({at, word.size(), *confidence.weakest, confidence.digits, box});
        }
    }
}

// The line with its unsure spans between unsureOpen and unsureClose.
QString markedLine(const QString &text, QList<std::pair<qsizetype, qsizetype>> unsure)
{
    std::sort(unsure.begin(), unsure.end());
    QString marked = text;
    qsizetype coveredFrom = text.size();
    for (auto span = unsure.crbegin(); span != unsure.crend(); ++span) {
        const qsizetype end = std::min(span->first + span->second, coveredFrom);
        if (end <= span->first)
            continue; // inside a span already marked
        marked.insert(end, QChar(unsureClose));
        marked.insert(span->first, QChar(unsureOpen));
        coveredFrom = span->first;
    }
    return marked;
}

// The clockwise turn that sets the iterator's line upright. Tesseract reads a page lying a
// quarter turn clockwise as it lies, as lines written from top to bottom.
int uprightTurn(const tesseract::ResultIterator &it)
{
    tesseract::Orientation orientation = tesseract::ORIENTATION_PAGE_UP;
    tesseract::WritingDirection direction = tesseract::WRITING_DIRECTION_LEFT_TO_RIGHT;
    tesseract::TextlineOrder order;
    float deskew = 0;
    it.Orientation(&orientation, &direction, &order, &deskew);
    const int turns[] = {0, 270, 180, 90}; // page up, right, down, left
    const int turn = turns[std::clamp(int(orientation), 0, 3)];
    return direction == tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM ? (turn + 270) % 360 : turn;
}

// The lines of a page read (or of the part read before the limit stopped it), with their
// layout and the words read with little confidence.
void collectLines(tesseract::ResultIterator &it, PassResult &result, QStringList &texts)
{
    int block = -1;
    std::optional<LineReading> reading;
    do {
        if (it.IsAtBeginningOf(tesseract::RIL_BLOCK))
            ++block;
        if (it.IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            reading.reset();
            const QString text = joinCjk(utf8Text(it, tesseract::RIL_TEXTLINE));
            if (!text.isEmpty()) {
                int left = 0, top = 0, right = 0, bottom = 0;
                const bool boxed = it.BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                reading = LineReading{
                    text,
                    Line{QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                         qRound(it.Confidence(tesseract::RIL_TEXTLINE)), block,
                         int(text.split(u' ', Qt::SkipEmptyParts).size()),
                         std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }),
                         text.endsWith(u':') || text.endsWith(u'：')},
                    {}, {}, 0};
                texts << text;
                if (boxed) {
                    reading->index = result.lines.size();
                    result.lines << reading->line;
                    result.lineTexts << LineText{text, {}, {}, uprightTurn(it)};
                }
            }
        }
        if (!reading)
            continue;
        noteWord(it, *reading);
        if (it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD)) {
            if (reading->index >= 0) {
                result.lineTexts[reading->index].unsure = reading->unsure;
                result.lineTexts[reading->index].figureWords = reading->figureWords;
            }
            else if (!reading->unsure.isEmpty())
                result.unsure << markedLine(reading->text, reading->unsure);
            reading.reset();
        }
    } while (it.Next(tesseract::RIL_WORD));
}

PassResult runPass(const QImage &grey, int dpi, const QString &languages, const WorkLimit &limit,
                   tesseract::PageSegMode layout = tesseract::PSM_AUTO,
                   Threshold threshold = Threshold::page)
{
    PassResult result;
    result.languages = languages;
    tesseract::TessBaseAPI *api = threadEngines().engine(languages);
    if (!api) {
        result.outcome = PassResult::Unavailable;
        return result;
    }
    api->SetPageSegMode(layout);
    api->SetVariable("thresholding_method", threshold == Threshold::adaptive ? "1" : "0");
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1,
                  static_cast<int>(grey.bytesPerLine()));
    if (isTrueResolution(dpi))
        api->SetSourceResolution(dpi);
    PassResult::Outcome outcome = PassResult::Done;
    if (!recognizeWithin(api, limit, &outcome) && outcome != PassResult::TimedOut) {
        result.outcome = outcome;
        if (outcome == PassResult::Failed)
            logFailure(QStringLiteral("recognition failed (") + languages + QLatin1Char(')'));
        api->Clear();
        return result;
    }

    QStringList texts;
    if (std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator()); it)
        collectLines(*it, result, texts);
    result.outcome = outcome;
    result.text = texts.join(QLatin1Char('\n'));
    result.confidence = result.text.isEmpty() ? 0 : api->MeanTextConf();
    api->Clear();
    return result;
}

// The mean confidence of another pass on a few lines of the image, each read as a single
// line: a quick test of whether that pass would read the image better.
std::optional<int> sampleConfidence(const QImage &grey, const QString &languages,
                                    const QList<Line> &sample,
                                    const WorkLimit &limit)
{
    tesseract::TessBaseAPI *api = threadEngines().engine(languages);
    if (!api || sample.isEmpty())
        return std::nullopt;
    api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1,
                  static_cast<int>(grey.bytesPerLine()));
    int total = 0;
    for (const Line &line : sample) {
        const int margin = std::max(2, line.box.height() / 5);
        const QRect box = line.box.adjusted(-margin, -margin, margin, margin) & grey.rect();
        api->SetRectangle(box.left(), box.top(), box.width(), box.height());
        PassResult::Outcome outcome;
        if (!recognizeWithin(api, limit, &outcome)) {
            api->Clear();
            api->SetPageSegMode(tesseract::PSM_AUTO);
            return std::nullopt;
        }
        total += api->MeanTextConf();
    }
    api->Clear();
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return total / int(sample.size());
}

// The least confident lines of a pass (at most `count`), the best place to see whether
// another language reads the image better.
QList<Line> weakestLines(QList<Line> lines, qsizetype count)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.confidence < b.confidence; });
    lines.erase(
        std::remove_if(lines.begin(), lines.end(),
                       [](const Line &l) { return l.box.width() < 8 || l.box.height() < 8; }),
        lines.end());
    return lines.mid(0, count);
}

// The clockwise turns worth trying on a page read with little confidence, the likelier
// first, from tesseract's orientation detection. It tells well whether the lines run
// across the image or along it, less well which way up they are: lines across give the
// half turn, lines along both quarter turns. When it finds too few letters to tell, every
// turn: the half turn first (a scan fed upside down), the quarter turn that tesseract
// cannot read itself next (it reads a page lying a quarter turn anticlockwise, not one
// lying the other way). Empty when the detection data is missing.
QList<int> turnsToTry(const QImage &grey)
{
    tesseract::TessBaseAPI *api = threadEngines().engine(orientationData);
    if (!api)
        return {};
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1,
                  static_cast<int>(grey.bytesPerLine()));
    tesseract::OSResults result;
    const bool detected = api->DetectOS(&result);
    api->Clear();
    if (!detected)
        return {180, 90, 270};
    // Scores of the page needing no turn, three quarter turns, a half turn, a quarter turn.
    const float *score = result.orientations;
    if (std::max(score[0], score[2]) >= std::max(score[1], score[3]))
        return {180};
    return score[3] >= score[1] ? QList<int>{90, 270} : QList<int>{270, 90};
}

// Reads a page whose first reading has little confidence turned as orientation detection
// suggests, with the same pass; a turned reading that is clearly more confident, and
// not much shorter, takes the place of the first, with its image.
void readTurned(QImage &grey, int dpi, const QString &languages, PassResult &best,
                const WorkLimit &limit)
{
    for (const int turn : turnsToTry(grey)) {
        if (limit.exceeded() || stopped())
            return;
        QImage turned = grey.transformed(QTransform().rotate(turn));
        PassResult reading = runPass(turned, dpi, languages, limit);
        if (reading.outcome == PassResult::Done &&
            reading.confidence >= best.confidence + turnMargin &&
            2 * reading.text.size() >= best.text.size()) {
            grey = std::move(turned);
            best = std::move(reading);
            return;
        }
    }
}

// A reading of a line with how surely each of its characters was read (-1: not known).
struct LineReadAgain
{
    QString text;
    QList<float> confidence;
};

// The figure's run in the page's own reading, with its digits' confidences from the words
// it is read from.
FigureRun firstRunOf(const LineText &line, const std::pair<qsizetype, qsizetype> &run)
{
    const auto digitsIn = [&](qsizetype from, qsizetype to) {
        const QStringView part = QStringView(line.text).mid(from, to - from);
        return std::count_if(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
    };
    FigureRun figure = figureRunOf(line.text.mid(run.first, run.second));
    const qsizetype end = run.first + run.second;
    for (const FigureWord &word : line.figureWords) {
        const qsizetype from = std::max(word.start, run.first), to = std::min(word.start + word.length, end);
        if (from < to)
            figure.confidence << word.digitConfidence.mid(digitsIn(word.start, from), digitsIn(from, to));
    }
    return figure;
}

// A line (or a word) cut out of the page at another scale than the page's, read again.
LineReadAgain lineReadAgain(tesseract::TessBaseAPI *api, const QImage &grey, const QRect &box, int turn,
                            double scale, Threshold threshold, const WorkLimit &limit)
{
    const int margin = std::max(3, (turn % 180 == 0 ? box.height() : box.width()) / 3);
    const QRect area = box.adjusted(-margin, -margin, margin, margin) & grey.rect();
    if (area.width() < 8 || area.height() < 8)
        return {};
    QImage crop = grey.copy(area).scaled(area.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (turn != 0)
        crop = crop.transformed(QTransform().rotate(turn));
    api->SetVariable("thresholding_method", threshold == Threshold::adaptive ? "1" : "0");
    api->SetImage(crop.constBits(), crop.width(), crop.height(), 1, static_cast<int>(crop.bytesPerLine()));
    PassResult::Outcome outcome;
    if (!recognizeWithin(api, limit, &outcome))
        return {};
    LineReadAgain reading;
    const std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it)
        return reading;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_WORD) && !reading.text.isEmpty()) {
            reading.text += u' ';
            reading.confidence << -1;
        }
        const QString symbol = utf8Text(*it, tesseract::RIL_SYMBOL);
        reading.text += symbol;
        for (qsizetype i = 0; i < symbol.size(); ++i)
            reading.confidence << it->Confidence(tesseract::RIL_SYMBOL);
    } while (it->Next(tesseract::RIL_SYMBOL));
    return reading;
}

QList<FigureRun> runsOf(const LineReadAgain &reading)
{
    return otherRuns(reading.text, reading.confidence);
}

// Reads the page's lines that hold figures again, each cut out at other scales, and marks
// unsure every figure that no other reading reads alike: recognition misreads a digit
// ("18.00" as "48.00", a day 15 as 18) mostly at one scale only, and with full confidence.
// A figure on a line not reached within the limit is as sure as its characters were read.
void readFiguresAgain(const QImage &grey, const QString &languages, PassResult &best, const WorkLimit &limit)
{
    tesseract::TessBaseAPI *api = threadEngines().engine(languages);
    if (!api || best.lines.isEmpty())
        return;
    api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    int checked = 0;
    for (qsizetype i = 0; i < best.lines.size() && i < best.lineTexts.size(); ++i) {
        LineText &line = best.lineTexts[i];
        QList<std::pair<qsizetype, qsizetype>> waiting = figureRuns(line.text);
        if (waiting.isEmpty())
            continue;
        // A figure is as sure as the least sure word it is read from.
        const auto weakWord = [&](const std::pair<qsizetype, qsizetype> &run) {
            bool found = false, weak = false;
            for (const FigureWord &word : line.figureWords) {
                if (word.start < run.first + run.second && run.first < word.start + word.length) {
                    found = true;
                    weak = weak || word.weakest < sureFigureConfidence;
                }
            }
            return !found || weak;
        };
        if (++checked > maxFigureLines || limit.exceeded() || stopped()) {
            // Not read again: as sure as its characters were read.
            waiting.removeIf([&](const auto &run) { return !weakWord(run); });
            line.unsure << waiting;
            continue;
        }
        const QList<std::pair<qsizetype, qsizetype>> runs = waiting;
        const QRect box = best.lines[i].box;
        // Small print larger, large print smaller; then nearer the page's own scale.
        const bool small = (line.turn % 180 == 0 ? box.height() : box.width()) < 40;
        const std::pair<double, Threshold> readings[] = {{small ? 2.0 : 0.6, Threshold::page},
                                                         {small ? 1.5 : 0.8, Threshold::adaptive}};
        QList<std::pair<qsizetype, qsizetype>> contradicted;
        QList<FigureRun> firstReading;
        for (const auto &run : runs)
            firstReading << firstRunOf(line, run);
        const auto compare = [&](const QList<FigureRun> &again, const QList<std::pair<qsizetype, qsizetype>> &among) {
            const QList<FigureRun> figures = figuresOf(again);
            for (const auto &run : among) {
                const qsizetype index = runs.indexOf(run);
                const FigureRun *otherwise = among.size() == runs.size()
                                                 ? readOtherwise(firstReading, index, figures)
                                                 : readOtherwise({firstReading[index]}, 0, figures);
                if (otherwise && outweighs(*otherwise, firstReading[index]) && !contradicted.contains(run))
                    contradicted << run;
            }
            waiting.removeIf([&](const std::pair<qsizetype, qsizetype> &run) {
                return among.contains(run) && readAlike(figureRunOf(line.text.mid(run.first, run.second)), again);
            });
        };
        for (const auto &[scale, threshold] : readings) {
            if (waiting.isEmpty() || limit.exceeded() || stopped())
                break;
            compare(runsOf(lineReadAgain(api, grey, box, line.turn, scale, threshold, limit)), runs);
        }
        // A figure the line's other readings did not make out (they read the line's noise
        // into it) is read again by itself, its word cut out.
        api->SetPageSegMode(tesseract::PSM_SINGLE_WORD);
        for (const auto &run : QList(waiting)) {
            if (contradicted.contains(run) || limit.exceeded() || stopped())
                continue;
            const auto word = std::find_if(line.figureWords.begin(), line.figureWords.end(), [&](const FigureWord &w) {
                return w.start <= run.first && run.first + run.second <= w.start + w.length && !w.box.isEmpty();
            });
            if (word == line.figureWords.end())
                continue;
            for (const auto &[scale, threshold] : readings) {
                if (!waiting.contains(run) || limit.exceeded() || stopped())
                    break;
                compare(runsOf(lineReadAgain(api, grey, word->box, line.turn, scale, threshold, limit)), {run});
            }
        }
        api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        // A figure no other reading could make out is as sure as its characters were read;
        // one another reading reads otherwise is unsure however clear it looked.
        waiting.removeIf([&](const std::pair<qsizetype, qsizetype> &run) { return !weakWord(run); });
        for (const auto &run : std::as_const(contradicted)) {
            if (!waiting.contains(run))
                waiting << run;
        }
        // A figure two readings agree on is sure, whatever its word's confidence; its word
        // stays unsure only for the letters glued to it.
        line.unsure.removeIf([&](const std::pair<qsizetype, qsizetype> &word) {
            return std::any_of(runs.begin(), runs.end(), [&](const std::pair<qsizetype, qsizetype> &run) {
                if (waiting.contains(run) || run.first + run.second <= word.first
                    || word.first + word.second <= run.first)
                    return false;
                for (qsizetype at = word.first; at < word.first + word.second; ++at) {
                    const bool inRun = at >= run.first && at < run.first + run.second;
                    if (!inRun && line.text[at].isLetter())
                        return false;
                }
                return true;
            });
        });
        line.unsure << waiting;
    }
    api->Clear();
    api->SetVariable("thresholding_method", "0");
    api->SetPageSegMode(tesseract::PSM_AUTO);
}

// The pass's reading: its text and every line that holds unsure words, marked.
Reading readingOf(const PassResult &pass)
{
    Reading reading{pass.text, pass.unsure};
    for (const LineText &line : pass.lineTexts) {
        if (!line.unsure.isEmpty())
            reading.unsure << markedLine(line.text, line.unsure);
    }
    return reading;
}

} // namespace

bool rowsCutInTwo(const QList<Line> &lines)
{
    // Labels whose values the analysis left out altogether.
    const auto waiting = std::count_if(lines.begin(), lines.end(),
                                       [](const Line &l) { return l.label && !l.figure; });
    if (waiting >= 3)
        return true;
    struct Block
    {
        QRect box;
        int lines = 0;
        int words = 0;
        int figures = 0;
    };
    std::map<int, Block> blocks;
    for (const Line &line : lines) {
        Block &b = blocks[line.block];
        b.box = b.box.isNull() ? line.box : b.box.united(line.box);
        ++b.lines;
        b.words += line.words;
        b.figures += line.figure ? 1 : 0;
    }
    const auto figureColumn = [](const Block &b) {
        return b.lines >= 3 && b.words <= 3 * b.lines && 5 * b.figures >= 3 * b.lines;
    };
    for (const auto &[i, values] : blocks) {
        if (!figureColumn(values))
            continue;
        for (const auto &[j, labels] : blocks) {
            if (i == j || labels.box.right() >= values.box.left())
                continue;
            const int shared = std::min(labels.box.bottom(), values.box.bottom())
                               - std::max(labels.box.top(), values.box.top());
            if (2 * shared > std::min(labels.box.height(), values.box.height()))
                return true;
        }
    }
    return false;
}

int readingScale(const QSize &size, const QList<Line> &lines)
{
    if (size.width() >= 1000 || size.height() < size.width() * 3 / 2 || lines.size() < 3)
        return 1;
    QList<int> heights;
    for (const Line &line : lines)
        heights << line.box.height();
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2] < smallPrint ? 2 : 1;
}

QStringList languages(const QString &interfaceLanguage)
{
    if (interfaceLanguage == QLatin1String("en"))
        return {"en-US", "zh-Hans", "zh-Hant", "ja-JP", "ru-RU"};
    return {"zh-Hans", "zh-Hant", "en-US", "ja-JP", "ru-RU"};
}

QString tesseractName(const QString &language)
{
    static const std::map<QString, QString> names = {{"en-US", "eng"},
                                                     {"zh-Hans", "chi_sim"},
                                                     {"zh-Hant", "chi_tra"},
                                                     {"ja-JP", "jpn"},
                                                     {"ru-RU", "rus"}};
    const auto found = names.find(language);
    return found == names.end() ? QString() : found->second;
}

QStringList passes(const QString &interfaceLanguage)
{
    const QStringList ordered = languages(interfaceLanguage);
    const qsizetype englishAt = ordered.indexOf(QStringLiteral("en-US"));
    QStringList result;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (i == englishAt)
            continue;
        const QString name = tesseractName(ordered[i]);
        result << (i < englishAt ? name + QStringLiteral("+eng") : QStringLiteral("eng+") + name);
    }
    return result;
}

QString joinCjk(const QString &line)
{
    const QList<uint> chars = line.toUcs4();
    QString out;
    out.reserve(line.size());
    char32_t last = 0;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (chars[i] == ' ' && (isCjk(last) || isDigit(last))) {
            qsizetype next = i;
            while (next < chars.size() && chars[next] == ' ')
                ++next;
            // Only a single space is noise; a wider gap separates two columns.
            if (next == i + 1 && next < chars.size() && joins(last, chars[next])) {
                i = next - 1;
                continue;
            }
        }
        last = chars[i];
        if (QChar::requiresSurrogates(last)) {
            out += QChar(QChar::highSurrogate(last));
            out += QChar(QChar::lowSurrogate(last));
        } else {
            out += QChar(char16_t(last));
        }
    }
    return out;
}

void stopAll()
{
    stopFlag = true;
}

bool stopped()
{
    return stopFlag.load(std::memory_order_relaxed);
}

QString recognize(const QImage &image, std::chrono::milliseconds limit)
{
    return recognize(image, Loc::shared().language(), limit);
}

QString recognize(const QImage &image, const QString &interfaceLanguage,
                  std::chrono::milliseconds limit)
{
    return read(image, interfaceLanguage, limit).text;
}

Reading read(const QImage &image, std::chrono::milliseconds limit)
{
    return read(image, Loc::shared().language(), limit);
}

Reading read(const QImage &image, const QString &interfaceLanguage, std::chrono::milliseconds limit)
{
    const WorkLimit work(limit);
    return read(image, interfaceLanguage, work);
}

Reading read(const QImage &image, const QString &interfaceLanguage, const WorkLimit &limit)
{
    if (image.isNull() || image.width() < 4 || image.height() < 4 || stopped())
        return {};
    try {
        limitToOneThread();
        QImage grey = greyscale(image);
        if (grey.isNull())
            return {};
        const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
        const auto timeLeft = [&] { return !limit.exceeded() && !stopped(); };
        const auto isChinese = [](const QString &pass) {
            return pass.contains(QLatin1String("chi_"));
        };

        // The first pass that can run reads the whole image.
        const QStringList order = passes(interfaceLanguage);
        PassResult best;
        qsizetype next = 0;
        const auto reading = [&](PassResult &pass) {
            readFiguresAgain(grey, pass.languages, pass, limit);
            return readingOf(pass);
        };
        while (next < order.size() && best.outcome != PassResult::Done && !stopped()) {
            if (limit.exceeded()) {
                best.outcome = PassResult::TimedOut;
                break;
            }
            best = runPass(grey, dpi, order[next++], limit);
            if (best.outcome == PassResult::TimedOut)
                break;
        }
        if (best.outcome == PassResult::TimedOut) {
            // What the first pass read before the limit is kept: most of a page is better
            // than none.
            logLine(QStringLiteral("Marovel: OCR 超时(CPU >%1s 或总时长 >%2s)，保留已读的 %3 行")
                        .arg(limit.cpuLimit().count() / 1000.0)
                        .arg(limit.cpuLimit().count() * WorkLimit::wallFactor / 1000.0)
                        .arg(best.lines.size()));
            return reading(best);
        }
        if (best.outcome != PassResult::Done)
            return {};
        if (best.text.size() < faintText && timeLeft()) {
            PassResult faint = runPass(grey, dpi, order[next - 1], limit, tesseract::PSM_AUTO,
                                       Threshold::adaptive);
            if (faint.outcome == PassResult::Done && faint.text.size() > best.text.size())
                best = faint;
        }
        if (timeLeft() && isFadedPrint(grey)) {
            // Read darkened, the pale lines are print too; the reading that finds clearly
            // more lines wins, or the more confident one of as many.
            QImage dark = darkened(grey);
            PassResult deeper = runPass(dark, dpi, order[next - 1], limit);
            const qsizetype before = best.lines.size(), after = deeper.lines.size();
            if (deeper.outcome == PassResult::Done
                && ((after >= 2 * before + 2 && deeper.confidence >= fadedConfidence)
                    || (deeper.confidence > best.confidence && 5 * after >= 4 * before))) {
                best = std::move(deeper);
                grey = std::move(dark);
            }
        }
        if (best.confidence < uprightConfidence && !best.text.isEmpty())
            readTurned(grey, dpi, order[next - 1], best, limit);
        if (readingScale(grey.size(), best.lines) > 1 && timeLeft()) {
            // Read at twice the size, small print keeps its figures.
            QImage enlarged = grey.scaled(grey.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            PassResult larger = runPass(enlarged, isTrueResolution(dpi) ? dpi * 2 : dpi, order[next - 1], limit);
            if (larger.outcome == PassResult::Done && figureLines(larger) >= figureLines(best)
                && larger.confidence + tableMargin >= best.confidence) {
                best = larger;
                grey = std::move(enlarged);
            }
        }
        if (rowsCutInTwo(best.lines) && timeLeft()) {
            // Read as one block, the rows keep their figures; more text read means a lower
            // mean confidence, so the reading with more figures wins unless it is much less
            // sure.
            PassResult rows = runPass(grey, dpi, order[next - 1], limit, tesseract::PSM_SINGLE_BLOCK);
            if (rows.outcome == PassResult::Done && figureLines(rows) > figureLines(best)
                && rows.confidence + tableMargin >= best.confidence)
                best = rows;
        }
        if (best.confidence >= confidentPass || best.text.isEmpty())
            return reading(best);

        // Not confident: try the later languages on the weakest lines, and read the whole
        // image with the first one that does clearly better there. Chinese is read once.
        // The sample is read again by the first pass's engine in the same way, so that the
        // languages are compared on equal terms.
        const bool chineseRead = isChinese(order[next - 1]);
        const QList<Line> sample = weakestLines(best.lines, sampleLines);
        const auto sampleBase = sampleConfidence(grey, order[next - 1], sample, limit);
        if (!sampleBase)
            return reading(best);
        for (; next < order.size() && timeLeft(); ++next) {
            if (chineseRead && isChinese(order[next]))
                continue;
            const auto confidence = sampleConfidence(grey, order[next], sample, limit);
            if (!confidence || *confidence <= *sampleBase + sampleMargin)
                continue;
            PassResult other = runPass(grey, dpi, order[next], limit);
            if (other.outcome == PassResult::Done && other.confidence > best.confidence)
                best = other;
            break;
        }
        return reading(best);
    } catch (const std::exception &error) {
        logFailure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        logFailure(QStringLiteral("unknown error"));
    }
    return {};
}

} // namespace TextRecognition
