/*
 * Adapts a QImage held in Format_ARGB32 to the engine's picture interface, and hands the engine
 * that image's own pixel memory through Map.
 */
#include "QImagePicture.h"

QImagePicture::QImagePicture(const QImage& image)
    : image_(image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32))
{
}

void QImagePicture::SetSize(int width, int height)
{
    // A zero or negative side gives a null image, for which Map answers false; otherwise the new
    // pixels start uninitialised.
    image_ = (width > 0 && height > 0) ? QImage(width, height, QImage::Format_ARGB32) : QImage();
}

bool QImagePicture::Map(TMapAccess access, TBitmapData& data) const
{
    if (image_.isNull())
        return false;
    // A read mapping must not detach a picture shared with the view.
    data.Bits = access == TMapAccess::Write ? image_.bits() : const_cast<std::uint8_t*>(image_.constBits());
    data.Pitch = image_.bytesPerLine();
    data.Width = image_.width();
    data.Height = image_.height();
    return data.Bits != nullptr;
}

void QImagePicture::Unmap(TBitmapData& data) const
{
    data = TBitmapData{};
}

std::unique_ptr<Picture> QImagePicture::Clone() const
{
    return std::make_unique<QImagePicture>(image_);
}
