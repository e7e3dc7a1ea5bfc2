/*
 * Wraps a QImage kept in Format_ARGB32 as the engine's Picture, which reaches the pixels through
 * the two Map overloads as a row pointer, a stride in pixels and the size.
 */
#include "QImagePicture.h"

QImagePicture::QImagePicture(const QImage& image)
    : image_(image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32))
{}

std::ptrdiff_t QImagePicture::Stride() const
{
    return image_.bytesPerLine() / qsizetype(sizeof(std::uint32_t));
}

void QImagePicture::SetSize(int width, int height)
{
    // A zero or negative side gives a null image rather than a picture without pixels.
    image_ = (width > 0 && height > 0) ? QImage(width, height, QImage::Format_ARGB32) : QImage();
}

bool QImagePicture::Map(TBitmapData& data) const
{
    // Reading does not detach a picture shared with the view.
    data = TBitmapData{reinterpret_cast<const std::uint32_t*>(image_.constBits()), Stride(), image_.width(),
                       image_.height()};
    return data.Bits != nullptr;
}

bool QImagePicture::Map(TWritableBitmapData& data)
{
    // bits() detaches a shared image, so writing never changes the view's copy.
    data =
        TWritableBitmapData{reinterpret_cast<std::uint32_t*>(image_.bits()), Stride(), image_.width(), image_.height()};
    return data.Bits != nullptr;
}
