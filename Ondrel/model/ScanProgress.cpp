/*
 * Holds a window's naming-run flags and progress; each setter stores through assignChanged, so a
 * signal goes out only when the value differs. recheckModel probes the model server asynchronously
 * and feeds the answer into ollamaUp.
 */
#include "ScanProgress.h"

#include "ChangedField.h"
#include "Namer.h"
#include "WhenReady.h"

ScanProgress::ScanProgress(QObject *parent) : QObject(parent) {}

void ScanProgress::setOllamaUp(bool up) { assignChanged(this, m_ollamaUp, up, &ScanProgress::ollamaUpChanged); }
void ScanProgress::setScanning(bool scanning) { assignChanged(this, m_scanning, scanning, &ScanProgress::scanningChanged); }
void ScanProgress::setApplying(bool applying) { assignChanged(this, m_applying, applying, &ScanProgress::applyingChanged); }
void ScanProgress::setProgress(double fraction) { assignChanged(this, m_progress, fraction, &ScanProgress::progressChanged); }

void ScanProgress::recheckModel()
{
    // Both handlers run on this object's thread through whenReady; a failed probe sets ollamaUp
    // false without recording a probe with Namer.
    whenReady(Namer::reachableAsync(), this, [this](bool up) {
        Namer::recordProbe(up);
        setOllamaUp(up);
    }, [this](const std::exception_ptr &) { setOllamaUp(false); }); // no answer: not reachable
}
