#pragma once

#include <QString>

#include <atomic>

// What earlier runs learnt about loading model files, kept in the data folder: the files
// whose first load (load and one token) ended well, so later starts load them at once,
// and the file whose load was under way, noted before it starts and cleared after, so a
// load the application died in is known at the next start. A quit during a load is no
// death: endLoadsForQuit() clears the note.
//
// A file is known by its stamp (path, size, time): a file replaced or changed is a new
// file. Any thread; every call reads or writes the files anew, never through a symbolic
// link in their place.
class ModelLoadRecord
{
public:
    static constexpr int keptFiles = 8;

    // In `folder` (the data folder by default).
    explicit ModelLoadRecord(QString folder = {});

    // "path|size|time" of the file at `path`, or of the file open as `fd` that was opened
    // from `path`; empty when there is none. The time is the later of its modification and
    // status-change times in milliseconds: a file written in place and its modification
    // time put back still has a new stamp.
    static QString stamp(const QString &path);
    static QString stamp(const QString &path, int fd);

    bool hasPassed(const QString &stamp) const;
    void notePassed(const QString &stamp);

    // False when the note could not be written (or the application is quitting): then no
    // load may start, as one that died in it would go unnoticed.
    bool noteLoadStarted(const QString &stamp);
    void noteLoadEnded();
    // Whether the load noted last for this very file never ended.
    bool wasInterrupted(const QString &stamp) const;
    // Where the load under way is noted.
    QString loadNotePath() const;

    // The application quits: the loads under way in this process are not loads that died,
    // so their notes go, and no load starts from now on.
    static void endLoadsForQuit();

private:
    QString passedPath() const;

    QString m_folder;
};
