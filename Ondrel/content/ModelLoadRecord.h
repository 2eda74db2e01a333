#pragma once

#include <QString>

// What earlier runs learnt about loading model files, kept in the data folder: the files
// whose first load (load and one token) ended well, so later starts load them at once,
// and the file whose load was under way, noted before it starts and cleared after, so a
// load the application died in is known at the next start.
//
// A file is known by its stamp (path, size, modification time): a file replaced or
// changed is a new file. Any thread; every call reads or writes the files anew.
class ModelLoadRecord
{
public:
    static constexpr int keptFiles = 8;

    // In `folder` (the data folder by default).
    explicit ModelLoadRecord(QString folder = {});

    // "path|size|mtime" of the file at `path`; empty when there is none.
    static QString stamp(const QString &path);

    bool hasPassed(const QString &stamp) const;
    void notePassed(const QString &stamp);

    void noteLoadStarted(const QString &stamp);
    void noteLoadEnded();
    // Whether the load noted last for this very file never ended.
    bool wasInterrupted(const QString &stamp) const;

private:
    QString passedPath() const;
    QString loadingPath() const;

    QString m_folder;
};
