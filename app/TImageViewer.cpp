#include "TImageViewer.h"

#include <QPainter>

TImageViewer::TImageViewer(QWidget* parent) : QWidget(parent) {}

void TImageViewer::SetBitmap(const QImage& bitmap)
{
    bitmap_ = bitmap;
    update();
}

void TImageViewer::paintEvent(QPaintEvent*)
{
    if (IsEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), bitmap_);
}
