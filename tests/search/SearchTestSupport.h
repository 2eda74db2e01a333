/*
 * Test helpers for content search. hit() builds a Result from one path. FakeSource stands in for
 * ContentSearchSource: each state setter stores its value and emits stateChanged, so a view bound
 * to the fake redraws as the test changes it. search() returns the future of a promise that has
 * already started and is kept in calls, so the caller sees a running search until the test settles
 * that call with answer() or fail(). queries() lists the query texts in the order the searches
 * came in.
 */
#pragma once

#include "search/ContentSearchSource.h"

#include <QPromise>

#include <memory>

namespace SearchTest {

using Result = ContentSearchSource::Result;
using Results = ContentSearchSource::Results;

inline Result hit(const QString &path, const QString &snippet = {},
                  const QString &source = QStringLiteral("text"))
{
    Result r;
    r.path = path;
    // The last section is the file name and the rest is the folder, so "/docs/lease.pdf" gives
    // name "lease.pdf" and directory "/docs".
    r.name = path.section(u'/', -1);
    r.directory = path.section(u'/', 0, -2);
    r.source = source;
    r.snippet = snippet;
    return r;
}

// A content index the test drives: its state is set by hand, every search is recorded
// and answered only when the test calls answer(), in any order.
class FakeSource : public ContentSearchSource
{
public:
    struct Call
    {
        QString query;
        std::shared_ptr<QPromise<Results>> promise;
    };

    bool enabled() const override { return m_enabled; }
    bool isIndexing() const override { return m_indexing; }
    double progress() const override { return m_progress; }
    std::optional<int> indexedCount() const override { return m_count; }
    std::optional<QDateTime> lastIndexedAt() const override { return m_last; }
    QString lastError() const override { return m_error; }
    QFuture<Results> search(const QString &query) override
    {
        auto promise = std::make_shared<QPromise<Results>>();
        // Starting the promise makes the returned future report itself as running, so the caller
        // keeps waiting until answer() or fail() finishes it.
        promise->start();
        calls.append({query, promise});
        return promise->future();
    }
    void rebuild() override { ++rebuilds; }
    QString sourceLabel(const QString &source) const override
    {
        return QStringLiteral("label:") + source;
    }

    // call is a position in calls, counted from 0 in the order search() was called. A later search
    // can be answered before an earlier one, to test how results that arrive out of order are
    // handled.
    void answer(int call, const Results &results)
    {
        calls[call].promise->addResult(results);
        calls[call].promise->finish();
    }
    // The exception is stored before finish(), so reading the future's result rethrows it rather
    // than giving an empty result.
    void fail(int call, const QException &error)
    {
        calls[call].promise->setException(error);
        calls[call].promise->finish();
    }
    QStringList queries() const
    {
        QStringList list;
        for (const Call &c : calls)
            list << c.query;
        return list;
    }

    void setEnabled(bool on) { m_enabled = on; emit stateChanged(); }
    void setIndexing(bool on, double progress = 0)
    {
        m_indexing = on;
        m_progress = progress;
        emit stateChanged();
    }
    void setLast(std::optional<QDateTime> last, std::optional<int> count)
    {
        m_last = last;
        m_count = count;
        emit stateChanged();
    }
    void setError(const QString &error) { m_error = error; emit stateChanged(); }

    QList<Call> calls;
    int rebuilds = 0;

private:
    bool m_enabled = true;
    bool m_indexing = false;
    double m_progress = 0;
    // The count starts at 0 rather than empty, while m_last starts empty, so a new fake reports
    // zero files and no finished pass until setLast() changes both.
    std::optional<int> m_count = 0;
    std::optional<QDateTime> m_last;
    QString m_error;
};

} // namespace SearchTest
