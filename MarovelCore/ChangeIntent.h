#pragma once

#include "Plan.h"
#include "UniqueFd.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// What a step of renames and moves is about to do, written down before each change in a
// file of its own beside the journal, so that a process that dies midway leaves a record
// of what it may have changed. The file is made at the first change and locked for as long
// as this object lives; finish() removes it once the step's own records are written. A
// file left behind (the process died, or the step's record never came) is read back at the
// next start, which records what its changes did on disk.
//
// Its lines are JSON, the first naming the step, each further one a change about to be
// made: a move (with the moved item's device and inode, so a finished rename is told from
// an item that took its name later), a move to the trash, or the hidden partial copy a move
// across file systems writes first. Thread-safe.
class ChangeIntent
{
public:
    ChangeIntent(const QString &stepName, OpKind kind, const QString &planID = {});
    ~ChangeIntent(); // the file stays unless finished: what it says is read at the next start
    ChangeIntent(const ChangeIntent &) = delete;
    ChangeIntent &operator=(const ChangeIntent &) = delete;

    // The id the step's journal record carries.
    QString id() const { return m_id; }
    QString stepName() const { return m_stepName; }
    OpKind kind() const { return m_kind; }

    // Each writes its line before the change is made and returns 0, or the errno when it
    // could not be written: the change must not be made then.
    int willMove(const QString &from, const QString &to);
    int willTrash(const QString &path);
    int willCopyVia(const QString &partial);

    // The intent file, from the first change written down until finish(); else empty.
    QString path() const;
    // Removes the file: the step's records are written.
    void finish();

    // The intent the change functions of the calling thread write to: the one the innermost
    // Scope set, if any.
    static ChangeIntent *current();
    class Scope
    {
    public:
        explicit Scope(ChangeIntent *intent);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ChangeIntent *m_previous;
    };

    // The sentence that tells a user why a change was not made: its intent could not be
    // written (`error` is the errno).
    static QString notWrittenText(int error);

    // --- Reading the files left behind ---------------------------------------------------

    struct Move
    {
        QString from;
        QString to; // empty for a move to the trash
        std::optional<std::pair<quint64, quint64>> identity; // device, inode of `from`
    };
    struct Left
    {
        QString file;
        QString id;
        QString stepName;
        OpKind kind = OpKind::Move;
        QString planID;
        QList<Move> moves;      // in the order they were written
        QStringList partials;   // partial copies begun
    };

    // The intent files beside the journal.
    static QStringList leftFiles();
    // Opens and locks a left file without waiting and without following a link; none when
    // its step still runs (in this process or another) or it cannot be opened. `lock` keeps
    // the lock until the caller is done with it.
    static std::optional<Left> takeLeft(const QString &file, UniqueFd &lock);

private:
    int writeLine(const QByteArray &line);

    mutable QMutex m_lock;
    QString m_id;
    QString m_stepName;
    OpKind m_kind;
    QString m_planID;
    QString m_path;
    UniqueFd m_file;
    qint64 m_size = 0; // of the file's whole lines
    bool m_finished = false;
};
