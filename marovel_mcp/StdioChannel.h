#pragma once

#include <QByteArray>

#include <optional>

// Reads newline-terminated lines from a file descriptor with plain read(2), so no stdio or
// Qt buffering can hold back a request the client is waiting for.
class LineReader
{
public:
    // Lines longer than this (their terminator aside) are not read whole, so a client cannot make the server hold an
    // unbounded amount of memory; of such a line only its first headLength bytes (or as
    // many as the limit, when that is lower) are kept.
    static constexpr qsizetype defaultMaxLength = qsizetype(8) * 1024 * 1024;
    static constexpr qsizetype headLength = 64 * 1024;

    explicit LineReader(int fd, qsizetype maxLength = defaultMaxLength);

    struct Line
    {
        QByteArray text;       // without its terminator ("\n" or "\r\n"); only the head when overlong
        bool overlong = false; // longer than the limit
    };

    // The next line. A last line without a terminator is still returned; nothing comes back
    // at end of input.
    std::optional<Line> next();

private:
    void readMore();
    // The current line, `length` bytes from m_start, as it is handed out.
    Line take(qsizetype length);

    int m_fd;
    qsizetype m_maxLength;
    QByteArray m_buffer;
    qsizetype m_start = 0;   // first byte of the current line
    qsizetype m_scanned = 0; // bytes from m_start on already searched for "\n"
    bool m_ended = false;
    std::optional<QByteArray> m_head; // inside an overlong line: its first bytes
};

// Writes all of `bytes` to `fd`, going on after partial writes and interruptions and
// waiting while a non-blocking descriptor is full. Returns 0 or the errno of the failure
// (EPIPE when the reader has gone).
int writeFully(int fd, const QByteArray &bytes);
