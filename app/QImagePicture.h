#pragma once
// The engine's picture interface over a QImage in Format_ARGB32, whose
// pixel value is exactly the engine's 0xAARRGGBB.

#include <QImage>

#include "Picture.h"

class QImagePicture : public Picture {
public:
    QImagePicture() = default;
    // Any other format is converted first, never reinterpreted.
    explicit QImagePicture(const QImage& image);

    const QImage& Image() const { return image_; }

    int GetHeight() const override { return image_.height(); }
    int GetWidth() const override { return image_.width(); }
    void SetSize(int width, int height) override;
    bool Map(TMapAccess access, TBitmapData& data) const override;
    void Unmap(TBitmapData& data) const override;
    std::unique_ptr<Picture> Clone() const override;

private:
    mutable QImage image_;
};
