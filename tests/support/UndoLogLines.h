#pragma once

#include "TestSupport.h"
#include "UndoLog.h"
#include "UndoRecorder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace TestSupport {

// The undo log's lines as {op, from, to}, once this process's pending records are written.
inline QList<QStringList> undoLogLines()
{
    UndoRecorder::shared().flush();
    QList<QStringList> lines;
    for (const QByteArray &line : readFile(UndoLog::shared().path()).split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        lines << QStringList{o["op"].toString(), o["from"].toString(), o["to"].toString()};
    }
    return lines;
}

} // namespace TestSupport
