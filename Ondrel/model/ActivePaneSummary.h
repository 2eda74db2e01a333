#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

class PaneState;

// What a window's bars show about its active pane: the filter text, the single selected
// path, the counts of suggestions, the tags in use and the selection's size. Each value
// signals when it differs after one of its sources changed (the active pane switched, or
// its items, selection or filter text). The tag filter narrows none of them.
//
// BrowserState tells it which pane is active; it watches that pane itself.
class ActivePaneSummary : public QObject
{
    Q_OBJECT

public:
    explicit ActivePaneSummary(QObject *parent = nullptr);

    // Reads the values from `pane` from now on (none: every value is empty) and signals
    // them as its items, selection and filter text change; refresh() signals what the
    // switch itself changed.
    void follow(PaneState *pane);
    // Signals each value that differs from the one signalled last.
    void refresh() { update(AllParts); }

    QString filterText() const;
    // The single selected path of the active pane, else empty.
    QString previewURL() const;
    int acceptCount() const;
    int suggestedCount() const;
    // The active pane's tag names: the colour tags in their fixed order, then the others
    // alphabetically.
    QStringList tagsInUse() const;
    QString selectedSizeText() const;

signals:
    void filterTextChanged();
    void previewURLChanged();
    void acceptCountChanged();
    void suggestedCountChanged();
    void tagsInUseChanged();
    void selectedSizeTextChanged();

private:
    // The sources of the values, to refresh only what a change can affect.
    enum Part { FilterPart = 1, SelectionPart = 2, ItemsPart = 4, AllParts = 7 };

    // The last values signalled, to signal real changes only.
    struct Last
    {
        QString filterText;
        QString previewURL;
        int acceptCount = 0;
        int suggestedCount = 0;
        QStringList tagsInUse;
        QString selectedSizeText;
    };

    void update(int parts);

    PaneState *m_pane = nullptr;
    Last m_last;
    QList<QMetaObject::Connection> m_connections;
};
