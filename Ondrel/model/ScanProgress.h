#pragma once

#include <QObject>

// How a window's naming runs are going, as its AI bar shows it: whether the local model
// server answers, whether an organise or an apply runs, and the fraction done. Each field
// signals a real change only.
class ScanProgress : public QObject
{
    Q_OBJECT

public:
    explicit ScanProgress(QObject *parent = nullptr);

    bool ollamaUp() const { return m_ollamaUp; }
    void setOllamaUp(bool up);
    // Asks the model server again whether it answers (off the GUI thread).
    void recheckModel();
    bool scanning() const { return m_scanning; }
    void setScanning(bool scanning);
    bool applying() const { return m_applying; }
    void setApplying(bool applying);
    double progress() const { return m_progress; }
    void setProgress(double fraction);

signals:
    void ollamaUpChanged();
    void scanningChanged();
    void applyingChanged();
    void progressChanged();

private:
    bool m_ollamaUp = false;
    bool m_scanning = false;
    bool m_applying = false;
    double m_progress = 0;
};
