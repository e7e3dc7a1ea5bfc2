#pragma once
// The picture view: shows one picture (its bitmap), empty while the bitmap
// has width or height 0. BestFit shows the whole picture, scaled down to
// the view when larger and never enlarged; with mouse scaling on, the wheel
// zooms from there. Every drag over the view is accepted as a link; a drop
// is announced with FileDropped.

#include <QImage>
#include <QWidget>

class TImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit TImageViewer(QWidget* parent = nullptr);

    const QImage& Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage& bitmap);
    bool IsEmpty() const { return bitmap_.width() == 0 || bitmap_.height() == 0; }

    void SetMouseScaling(bool on) { mouseScaling_ = on; }
    // Fits the picture from now on, until the wheel zooms.
    void BestFit();
    // The scale at which the picture is drawn now (1 = natural size).
    double Scale() const;

    // What a drop hands over as the dropped file's path. File managers send
    // a list of URLs, often with the same file URL as plain text: the first
    // local file of the list is taken; without one, a plain text holding a
    // file URL, or a path taken as it stands. Names are held with their
    // bytes (FileNameBytes.h): a percent-encoded name is decoded into bytes,
    // which need not be UTF-8. Empty when the drop names no local file (a
    // web address, a list of other items): such a drop does nothing.
    static QString DroppedPath(const class QMimeData* data);

signals:
    // A drop on the view, with its DroppedPath (empty when it names no file).
    void FileDropped(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The area the picture is fitted to: the scroll area's visible part
    // when the view sits in one, otherwise the view itself.
    QSize VisibleSize() const;

    QImage bitmap_;
    bool mouseScaling_ = false;
    bool fitted_ = true;
    double zoom_ = 1.0;
};
