#include "StdioChannel.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr qsizetype chunkSize = 64 * 1024;

// Waits until a non-blocking descriptor is ready; false (errno set) when poll fails.
bool waitFor(int fd, short events)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        if (::poll(&entry, 1, -1) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

LineReader::LineReader(int fd, qsizetype maxLength) : m_fd(fd), m_maxLength(maxLength) {}

std::optional<LineReader::Line> LineReader::next()
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_scanned);
        if (end >= 0) {
            Line line = take(end - m_start);
            m_start = m_scanned = end + 1;
            return line;
        }
        m_scanned = m_buffer.size();
        // One byte more may still be the CR of a CRLF terminator.
        if (!m_head && m_scanned - m_start > m_maxLength + 1)
            m_head = m_buffer.mid(m_start, std::min(headLength, m_maxLength));
        if (m_head) {
            // Read on to the end of this line, keeping nothing more of it.
            m_buffer.clear();
            m_start = m_scanned = 0;
        }
        if (m_ended) {
            if (m_start == m_buffer.size() && !m_head)
                return std::nullopt;
            Line line = take(m_buffer.size() - m_start);
            m_buffer.clear();
            m_start = m_scanned = 0;
            return line;
        }
        readMore();
    }
}

LineReader::Line LineReader::take(qsizetype length)
{
    if (!m_head && length > 0 && m_buffer.at(m_start + length - 1) == '\r')
        --length;
    if (!m_head && length > m_maxLength)
        m_head = m_buffer.mid(m_start, std::min(headLength, m_maxLength));
    if (m_head) {
        Line line{*m_head, true};
        m_head.reset();
        return line;
    }
    return Line{m_buffer.mid(m_start, length), false};
}

void LineReader::readMore()
{
    // Drop the lines already handed out before the buffer grows.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    const qsizetype used = m_buffer.size();
    m_buffer.resize(used + chunkSize);
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.data() + used, size_t(chunkSize));
        if (n > 0) {
            m_buffer.resize(used + n);
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(m_fd, POLLIN))
            continue;
        // End of input, or a descriptor that cannot be read any more: both end the session.
        m_buffer.resize(used);
        m_ended = true;
        return;
    }
}

int writeFully(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n >= 0) {
            data += n;
            left -= size_t(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT))
            continue;
        return errno;
    }
    return 0;
}
