#pragma once

#include <QDateTime>

#include <sys/stat.h>

// A time as statx reports it, or an invalid date where none was recorded: a time of zero
// (1970-01-01 00:00:00 UTC) is what a file system without birth times reports, and what
// folders made with the file system itself (lost+found) carry; it is never a real date.
inline QDateTime recordedTime(const struct statx_timestamp &time)
{
    if (time.tv_sec == 0 && time.tv_nsec == 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}
