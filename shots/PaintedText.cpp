/*
 * Collects the texts a widget paints by first rendering it into a QPicture and then replaying that
 * picture onto a device whose engine draws nothing and only notes each text item. The device takes
 * its size and DPI from the widget, so fonts are measured as they are on screen. The engine
 * follows pen, transform and opacity through state updates. It turns each text item into a
 * PaintedText with a box from font metrics mapped through the current transform, and joins runs
 * that continue one line.
 */
#include "PaintedText.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QWidget>

#include <cstdlib>

namespace Shots {

namespace {

// A paint engine that draws nothing and keeps each text with the pen it is drawn with.
class TextRecorder : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating any of them, so text reaches
    // drawTextItem as text rather than as other calls.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Only flagged parts of the state change; the others keep the values of earlier updates.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen().color();
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
        if (state.state() & QPaintEngine::DirtyOpacity)
            m_opacity = state.opacity();
    }
    // Shapes and pictures leave no record.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const QFontMetricsF metrics(item.font());
        // The box starts at the baseline point minus the ascent: at (10, 30) with ascent 12,
        // height 16 and advance 40 it is (10, 18, 40×16).
        const QRectF box(at.x(), at.y() - metrics.ascent(), metrics.horizontalAdvance(item.text()), metrics.height());
        QColor colour = m_pen;
        // Opacity scales the pen's alpha: an opaque pen at opacity 0.5 gives alpha 0.5.
        colour.setAlphaF(float(colour.alphaF() * m_opacity));
        // The box is in painter coordinates; mapping it through the transform puts it in the
        // widget's, rounded outward to whole pixels.
        const QRect rect = m_transform.mapRect(box).toAlignedRect();
        // One line in several fonts (a fallback font for some characters) comes in runs:
        // a run that continues the last one on its line joins it.
        if (!texts.isEmpty()) {
            PaintedText &last = texts.last();
            // QRect::right() is left + width − 1, so a run starting at 51 after one ending at 49
            // is 1 off and joins; it must also share colour and overlap vertically.
            if (last.colour == colour && std::abs(rect.left() - (last.rect.right() + 1)) <= 2
                && rect.top() < last.rect.bottom() && rect.bottom() > last.rect.top()) {
                last.text += item.text();
                last.rect = last.rect.united(rect);
                return;
            }
        }
        texts.append({item.text(), colour, item.font(), rect});
    }

    QList<PaintedText> texts;

private:
    QColor m_pen;
    QTransform m_transform;
    double m_opacity = 1.0;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(const QPaintDevice *like) : m_like(like) {}
    // paintEngine() is const, hence the mutable engine.
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable TextRecorder engine;

protected:
    // Each metric is the widget's, so layout during replay matches the widget's own painting.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_like->width();
        case PdmHeight: return m_like->height();
        case PdmWidthMM: return m_like->widthMM();
        case PdmHeightMM: return m_like->heightMM();
        case PdmNumColors: return m_like->colorCount();
        case PdmDepth: return m_like->depth();
        case PdmDpiX: return m_like->logicalDpiX();
        case PdmDpiY: return m_like->logicalDpiY();
        case PdmPhysicalDpiX: return m_like->physicalDpiX();
        case PdmPhysicalDpiY: return m_like->physicalDpiY();
        case PdmDevicePixelRatio: return int(m_like->devicePixelRatio());
        case PdmDevicePixelRatioScaled: return int(m_like->devicePixelRatioF() * devicePixelRatioFScale());
        // Metrics without a case read as 0.
        default: return 0;
        }
    }

private:
    const QPaintDevice *m_like;
};

} // namespace

QList<PaintedText> paintedTexts(QWidget *w)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        // Only DrawWindowBackground is passed, without DrawChildren, so child widgets are left
        // out.
        w->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
    // The widget itself is the device whose metrics are copied.
    RecordingDevice device(w);
    {
        QPainter painter(&device);
        // The painter's scope ends before the texts are read, so the replay is finished.
        picture.play(&painter);
    }
    return device.engine.texts;
}

} // namespace Shots
