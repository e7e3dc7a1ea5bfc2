#include "TImageViewer.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double ZoomStep = 1.25;  // per wheel notch
constexpr double MinZoom = 0.01;
constexpr double MaxZoom = 32.0;
}  // namespace

TImageViewer::TImageViewer(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

void TImageViewer::SetBitmap(const QImage& bitmap)
{
    bitmap_ = bitmap;
    update();
}

void TImageViewer::BestFit()
{
    fitted_ = true;
    setMinimumSize(0, 0);
    update();
}

QSize TImageViewer::VisibleSize() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scrollArea = qobject_cast<QScrollArea*>(w))
            return scrollArea->viewport()->size();
    }
    return size();
}

double TImageViewer::Scale() const
{
    if (IsEmpty())
        return 1.0;
    if (!fitted_)
        return zoom_;
    const QSize visible = VisibleSize();
    const double fit = std::min(double(visible.width()) / bitmap_.width(), double(visible.height()) / bitmap_.height());
    return std::clamp(fit, MinZoom, 1.0);
}

void TImageViewer::paintEvent(QPaintEvent*)
{
    if (IsEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = Scale();
    const QSizeF shown(bitmap_.width() * scale, bitmap_.height() * scale);
    const QPointF topLeft(std::max(0.0, (width() - shown.width()) / 2), std::max(0.0, (height() - shown.height()) / 2));
    painter.drawImage(QRectF(topLeft, shown), bitmap_);
}

void TImageViewer::wheelEvent(QWheelEvent* event)
{
    if (!mouseScaling_ || IsEmpty()) {
        QWidget::wheelEvent(event);
        return;
    }
    const double notches = event->angleDelta().y() / 120.0;
    zoom_ = std::clamp(Scale() * std::pow(ZoomStep, notches), MinZoom, MaxZoom);
    fitted_ = false;
    // A picture larger than the visible area makes the scroll area scroll.
    setMinimumSize(int(std::ceil(bitmap_.width() * zoom_)), int(std::ceil(bitmap_.height() * zoom_)));
    update();
    event->accept();
}

void TImageViewer::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void TImageViewer::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

namespace {

// The path of a file on this machine that a URL names, decoded; empty for
// anything else. A file URL names this machine without a host or with
// "localhost".
QString LocalFileOf(const QUrl& url)
{
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == u"localhost"))
        return QString();
    QUrl local(url);
    local.setHost(QString());
    return local.toLocalFile();
}

// A "scheme://" start marks a URL in text form; a path has none.
bool StartsWithScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(text).hasMatch();
}

// The drop's own plain text. QMimeData::text() would also turn a list of
// URLs into text, which no source sent as such.
QString PlainText(const QMimeData& data)
{
    const bool hasPlainText =
        data.hasFormat(QStringLiteral("text/plain")) || data.hasFormat(QStringLiteral("text/plain;charset=utf-8"));
    return hasPlainText ? data.text() : QString();
}

}  // namespace

QString TImageViewer::DroppedPath(const QMimeData* data)
{
    if (!data)
        return QString();
    for (const QUrl& url : data->urls()) {
        if (const QString path = LocalFileOf(url); !path.isEmpty())
            return path;
    }
    const QString text = PlainText(*data);
    const QString trimmed = text.trimmed();
    if (!StartsWithScheme(trimmed))
        return text;
    // A URL as text, one a line as in a list of URLs: the first one counts.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    return LocalFileOf(QUrl(trimmed.section(lineBreak, 0, 0)));
}

void TImageViewer::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::LinkAction);
    event->accept();
    emit FileDropped(DroppedPath(event->mimeData()));
}
