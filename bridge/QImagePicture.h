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

protected:
    bool Map(TBitmapData& data) const override;
    bool Map(TWritableBitmapData& data) override;

private:
    // Pixels from one row to the next: Format_ARGB32 rows are whole pixels.
    std::ptrdiff_t Stride() const;

    QImage image_;
};
