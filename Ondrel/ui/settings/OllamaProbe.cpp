/*
 * Asks Namer whether its service is reachable and, if it is, asks for the model list, reporting
 * through answered and modelsChanged. Each start increments m_generation, and every callback
 * checks the value it captured, so the results of an older probe are dropped.
 */
#include "OllamaProbe.h"

#include "Namer.h"
#include "WhenReady.h"

OllamaProbe::OllamaProbe(QObject *parent) : QObject(parent) {}

void OllamaProbe::start()
{
    const quint64 generation = ++m_generation;
    whenReady(Namer::reachableAsync(), this, [this, generation](bool up) {
        if (generation != m_generation)
            return;
        Namer::recordProbe(up);
        m_up = up;
        emit answered();
        if (!up)
            return;
        whenReady(Namer::availableModelsAsync(), this, [this, generation](const QStringList &models) {
            if (generation != m_generation)
                return;
            m_models = models;
            emit modelsChanged();
        }, [](const std::exception_ptr &) {}); // no list: the picker offers the stored model
    }, [this, generation](const std::exception_ptr &) {
        if (generation != m_generation)
            return;
        m_up = false; // no answer: shown as not reachable
        emit answered();
    });
}

// For preferred "a": no models gives ["a"]; ["a","b"] is returned as is; ["b","c"] becomes
// ["a","b","c"].
QStringList OllamaProbe::modelOptions(const QString &preferred, const QStringList &models)
{
    if (models.isEmpty())
        return {preferred};
    if (models.contains(preferred))
        return models;
    return QStringList{preferred} + models;
}
