/*
 * Drives one pane's naming demo. load and loadSamples each take a new generation and mark the demo
 * working. They then hand the work to the browser state's naming part or to a worker pool. Each
 * callback compares its captured generation with the current one, so only the latest request
 * lands. Failures put their reason on the status line, and apply passes the accepted items to
 * naming before ending the demo.
 */
#include "PaneDemo.h"

#include "BrowserState.h"
#include "LocalBrain.h"
#include "Localization.h"
#include "PaneState.h"
#include "SampleGen.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>

PaneDemo::PaneDemo(PaneState &pane) : QObject(&pane), m_pane(pane)
{
}

bool PaneDemo::anyAccepted() const
{
    return std::any_of(m_items.cbegin(), m_items.cend(), [](const DemoItem &item) { return item.accept; });
}

void PaneDemo::setAccept(const QUuid &id, bool accept)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Only the first item with the id is looked at, and only a real flip emits itemsChanged;
        // an unknown id or an unchanged flag does nothing.
        if (m_items.at(i).id == id && m_items.at(i).accept != accept) {
            m_items[i].accept = accept;
            emit itemsChanged();
            return;
        }
    }
}

void PaneDemo::load(const QStringList &paths)
{
    BrowserState *state = m_pane.owner();
    if (paths.isEmpty() || !state)
        return;
    // Each load takes a new number: after a second load it is 2, so the callback of load 1 sees 1
    // != 2 and drops its proposals.
    const quint64 generation = ++m_generation;
    setWorking(true);
    // Decided now: the model may become ready while the proposals are being made.
    setGeneratedWhileBasic(LocalBrain::status(state->scan().ollamaUp()).kind != LocalBrain::Status::Kind::ready);
    whenReady(state->naming().demoProposals(paths), this, [this, generation](const QList<DemoItem> &proposals) {
        if (generation != m_generation)
            return;
        setWorking(false);
        setItems(proposals);
        if (proposals.isEmpty() && m_pane.owner())
            m_pane.owner()->setStatus(L("这些文件没读出可命名的内容（可能是乱码/无文本）"));
    }, [this, generation](const std::exception_ptr &error) { failed(generation, error); });
}

void PaneDemo::failed(quint64 generation, const std::exception_ptr &error)
{
    if (generation != m_generation)
        return;
    setWorking(false);
    if (m_pane.owner())
        m_pane.owner()->setStatus(workFailureText(error));
}

void PaneDemo::loadSamples(const QString &dir)
{
    const quint64 generation = ++m_generation;
    setWorking(true);
    whenReady(QtConcurrent::run(&WorkerPools::general(), [dir] { return SampleGen::fill(dir); }),
              this, [this, generation](const QStringList &paths) {
                  // The written samples are loaded only if no newer load or end() came meanwhile;
                  // load then takes a generation of its own.
                  if (generation == m_generation)
                      load(paths);
              },
              [this, generation](const std::exception_ptr &error) { failed(generation, error); });
}

void PaneDemo::loadNewSamples()
{
    loadSamples(SampleGen::makeDir());
}

void PaneDemo::apply()
{
    BrowserState *state = m_pane.owner();
    const auto first = std::find_if(m_items.cbegin(), m_items.cend(), [](const DemoItem &item) { return item.accept; });
    if (!state || state->scan().applying() || first == m_items.cend())
        return;
    // The folder is read before applyDemo and end(), since end() empties m_items and `first` no
    // longer points at an item after that.
    const QString folder = QFileInfo(first->path).path();
    state->naming().applyDemo(m_items);
    end();
    m_pane.go(folder, true);
}

void PaneDemo::end()
{
    ++m_generation;
    setWorking(false);
    setItems({});
}

void PaneDemo::setItems(const QList<DemoItem> &items)
{
    if (items == m_items)
        return;
    m_items = items;
    emit itemsChanged();
}

void PaneDemo::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    emit workingChanged();
}

void PaneDemo::setGeneratedWhileBasic(bool basic)
{
    if (basic == m_generatedWhileBasic)
        return;
    m_generatedWhileBasic = basic;
    emit generatedWhileBasicChanged();
}
