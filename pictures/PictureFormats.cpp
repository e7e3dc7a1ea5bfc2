/*
 * Holds the table of six picture formats and answers lookups from it. A path's extension is
 * lowercased and then matched against the table. The open dialog's filter and the refusal for an
 * unknown extension are derived from the same table. Lookups return pointers into the constant
 * array.
 */
#include "PictureFormats.h"

#include <QStringList>

#include <array>

#include "FileNameBytes.h"
#include "PicturePaths.h"

namespace {

// clang-format off
constexpr std::array<PictureFormat, 6> Formats{{
    {u".jpg",  PictureCodec::Jpeg,     u"image/jpeg", true},
    {u".jp2",  PictureCodec::Jpeg2000, u"image/jp2",  false},
    {u".jpeg", PictureCodec::Jpeg,     u"image/jpeg", true},
    {u".png",  PictureCodec::Png,      u"image/png",  false},
    {u".tif",  PictureCodec::Tiff,     u"image/tiff", false},
    {u".bmp",  PictureCodec::Bmp,      u"image/bmp",  false},
}};
// clang-format on

}  // namespace

std::span<const PictureFormat> PictureFormats()
{
    return Formats;
}

const PictureFormat* FindPictureFormat(QStringView extension)
{
    // The search is linear and exact, so ".JPG" matches only after it is lowercased, and ".jpe"
    // finds nothing.
    for (const PictureFormat& format : Formats) {
        if (format.extension == extension)
            return &format;
    }
    return nullptr;
}

const PictureFormat* PictureFormatOf(const QString& path)
{
    return FindPictureFormat(LowerCaseAscii(ExtractFileExt(path)));
}

QString PictureDialogFilter()
{
    QStringList patterns;
    // The patterns follow the table's order: "All Images (*.jpg *.jp2 *.jpeg *.png *.tif *.bmp)".
    for (const PictureFormat& format : Formats)
        patterns << u'*' + format.extension.toString();
    return QStringLiteral("All Images (%1)").arg(patterns.join(u' '));
}

Refusal NoPictureFormatRefusal(const QString& path)
{
    const QString extension = ExtractFileExt(path);
    // A path with no extension gets its own reason; otherwise the extension is named in the
    // refusal.
    if (extension.isEmpty())
        return RefusalReason::NoExtension;
    return {RefusalReason::NotAPictureExtension, ShownFileName(extension)};
}
