/*
 * Relays download state changes, language revisions and changes of the Ollama flag into one
 * coalesced changed signal; current() derives the status from the flag and download state, and the
 * line helpers name the attempt count once it passes one.
 */
#include "BrainStatusFeed.h"

#include "Localization.h"
#include "ModelDownload.h"


#include <utility>

BrainStatusFeed::BrainStatusFeed(QObject *parent) : BrainStatusFeed(ModelDownload::shared(), parent) {}

BrainStatusFeed::BrainStatusFeed(ModelDownload &download, QObject *parent) : QObject(parent), m_download(download)
{
    connect(&m_download, &ModelDownload::stateChanged, this, &BrainStatusFeed::schedule);
    connect(&Loc::shared(), &Loc::revisionChanged, this, &BrainStatusFeed::schedule);
}

void BrainStatusFeed::setOllamaUp(bool up)
{
    // std::exchange returns the old flag, so setting the value it already has schedules nothing.
    if (std::exchange(m_ollamaUp, up) != up)
        schedule();
}

LocalBrain::Status BrainStatusFeed::current() const
{
    return LocalBrain::status(m_ollamaUp, m_download.state());
}

QString BrainStatusFeed::failureLine(const LocalBrain::Status &status) const
{
    // One attempt gives the plain line; from the second on, the number is named.
    const int attempts = m_download.attempts();
    return attempts > 1 ? L("本地大脑准备失败（第 %lld 次尝试）：%@", qlonglong(attempts), status.message)
                        : L("本地大脑准备失败：%@", status.message);
}

QString BrainStatusFeed::againLine(const QString &text) const
{
    const int attempts = m_download.attempts();
    return attempts > 1 ? L("第 %lld 次尝试也没有成功。%@", qlonglong(attempts), text) : text;
}

void BrainStatusFeed::schedule()
{
    m_pendingChange.schedule();
}
