#pragma once
// The picture view: shows one picture (its bitmap), empty while the bitmap
// has width or height 0.

#include <QImage>
#include <QWidget>

class TImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit TImageViewer(QWidget* parent = nullptr);

    const QImage& Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage& bitmap);
    bool IsEmpty() const { return bitmap_.width() == 0 || bitmap_.height() == 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage bitmap_;
};
