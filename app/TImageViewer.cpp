#include "TImageViewer.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

#include "FileNameBytes.h"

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

// The bytes of the path that a file URL names on this machine, its percent
// escapes decoded into bytes (which need not be UTF-8); null for anything
// else. A file URL names this machine without a host or with "localhost".
std::optional<QByteArray> LocalFileOf(QByteArrayView url)
{
    const QByteArrayView scheme("file:");
    if (url.size() < scheme.size() || url.first(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArrayView path = url.sliced(scheme.size());
    if (path.startsWith("//")) {
        path = path.sliced(2);
        const qsizetype slash = path.indexOf('/');
        const QByteArrayView host = path.first(slash < 0 ? path.size() : slash);
        if (slash < 0 || !(host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0))
            return std::nullopt;
        path = path.sliced(slash);
    }
    // A query or a fragment is no part of the path.
    for (const char end : {'?', '#'}) {
        if (const qsizetype at = path.indexOf(end); at >= 0)
            path = path.first(at);
    }
    QByteArray bytes = QByteArray::fromPercentEncoding(path.toByteArray());
    // A path holding a NUL byte would name another file at the system.
    if (!bytes.startsWith('/') || bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

// A "scheme://" start marks a URL in text form; a path has none.
bool StartsWithScheme(const QByteArray& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(QString::fromLatin1(text.left(64))).hasMatch();
}

// The drop's own plain text, as the bytes it came in. QMimeData::text()
// would also turn a list of URLs into text, which no source sent as such,
// and would turn bytes that are not UTF-8 into U+FFFD.
QByteArray PlainText(const QMimeData& data)
{
    for (const char* format : {"text/plain;charset=utf-8", "text/plain"}) {
        if (data.hasFormat(QString::fromLatin1(format)))
            return data.data(QString::fromLatin1(format));
    }
    return QByteArray();
}

}  // namespace

QString TImageViewer::DroppedPath(const QMimeData* data)
{
    if (!data)
        return QString();
    // A list of URLs: one a line, "#" starts a comment.
    for (const QByteArray& line : data->data(QStringLiteral("text/uri-list")).split('\n')) {
        const QByteArray url = line.trimmed();
        if (url.startsWith('#'))
            continue;
        if (const std::optional<QByteArray> path = LocalFileOf(url))
            return FileNameFromBytes(*path);
    }
    const QByteArray text = PlainText(*data);
    const QByteArray trimmed = text.trimmed();
    if (!StartsWithScheme(trimmed))
        return text.contains('\0') ? QString() : FileNameFromBytes(text);
    // A URL as text, one a line as in a list of URLs: the first one counts.
    const std::optional<QByteArray> path = LocalFileOf(trimmed.split('\n').first().trimmed());
    return path ? FileNameFromBytes(*path) : QString();
}

void TImageViewer::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::LinkAction);
    event->accept();
    emit FileDropped(DroppedPath(event->mimeData()));
}
