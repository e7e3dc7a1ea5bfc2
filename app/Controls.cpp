/*
 * Holds the small controls the windows share. NameControls names controls so they can be looked
 * up. TSpeedButton is a square auto-raise tool button with a tooltip. TImage is a picture widget
 * that scales its image to its rectangle, can follow its parent's size through an event filter,
 * and turns a left click into Click.
 */
#include "Controls.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

void NameControls(std::initializer_list<std::pair<QObject*, const char*>> names)
{
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));
}

TSpeedButton::TSpeedButton(QWidget* parent, const QString& hint, int size) : QToolButton(parent)
{
    setToolTip(hint);
    setAutoRaise(true);
    setFixedSize(size, size);
}

TImage::TImage(QWidget* parent, const QImage& picture) : QWidget(parent), picture_(picture)
{
    setCursor(Qt::PointingHandCursor);
}

void TImage::FillParent()
{
    if (QWidget* host = parentWidget()) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
}

bool TImage::eventFilter(QObject* watched, QEvent* event)
{
    // Follows each resize of the parent; the event is not consumed, so the parent still handles
    // it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is released outside the picture, after dragging off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}
