#include "ClipboardPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "PictureFiles.h"
#include "PictureFormats.h"
#include "PictureLimits.h"

namespace {

// One way the clipboard offers its picture.
struct Offer {
    QString mimeType;
    const PictureFormat* format = nullptr;  // nullptr: read by Qt alone
    QByteArray qtFormat;                    // Qt's reader for it; empty when Qt has none
};

QByteArray QtFormatFor(const QString& mimeType)
{
    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(mimeType.toLatin1());
    return formats.isEmpty() ? QByteArray() : formats.first();
}

std::vector<Offer> OffersIn(const QMimeData& content)
{
    const QStringList offered = content.formats();
    std::vector<Offer> offers;
    const auto listed = [&](const QString& mimeType) {
        return std::any_of(offers.begin(), offers.end(),
                           [&](const Offer& offer) { return offer.mimeType == mimeType; });
    };
    for (const bool lossy : {false, true}) {
        for (const PictureFormat& format : PictureFormats()) {
            const QString mimeType = format.mimeType.toString();
            if (format.lossy == lossy && offered.contains(mimeType) && !listed(mimeType))
                offers.push_back({mimeType, &format, QtFormatFor(mimeType)});
        }
    }
    for (const QString& mimeType : offered) {
        if (!mimeType.startsWith(QStringLiteral("image/")) || listed(mimeType))
            continue;
        if (const QByteArray qtFormat = QtFormatFor(mimeType); !qtFormat.isEmpty())
            offers.push_back({mimeType, nullptr, qtFormat});
    }
    return offers;
}

ClipboardPicture Refused(const QString& problem)
{
    return {QImage(), problem};
}

ClipboardPicture Refused(const Refusal& refusal)
{
    return Refused(RefusalText(refusal));
}

// A picture whose data could not be decoded: "Cannot read the pasted
// picture: <reason>".
ClipboardPicture NotDecoded(const ImageCodecError& error)
{
    return Refused(QString::fromStdString(ImageCodecError(PictureAction::ReadingPasted, QString(), error).what()));
}

ClipboardPicture Decode(QBuffer& data, const Offer& offer)
{
    try {
        if (offer.format)
            return {DecodePictureData(data, *offer.format), QString()};
        QImageReader reader(&data, offer.qtFormat);
        QImage picture = reader.read();
        if (picture.isNull())
            return NotDecoded(ImageCodecError(Refusal(RefusalReason::ReaderFailed, reader.errorString())));
        return {picture, QString()};
    } catch (const ImageCodecError& error) {
        return NotDecoded(error);
    }
}

ClipboardPicture ReadOffer(QByteArray bytes, const Offer& offer)
{
    QBuffer data(&bytes);
    data.open(QIODevice::ReadOnly);
    if (!offer.qtFormat.isEmpty()) {
        // The header alone gives the size: nothing is decoded yet.
        const QSize size = QImageReader(&data, offer.qtFormat).size();
        if (size.isValid() && ExceedsPictureLimit(size.width(), size.height(), MaxEncodedPicturePixels))
            return Refused({RefusalReason::PictureTooLarge, size.width(), size.height()});
        data.seek(0);
    }
    return Decode(data, offer);
}

}  // namespace

ClipboardPicture ReadClipboardPicture(const QMimeData& content)
{
    QImage picture;
    const std::vector<Offer> offers = OffersIn(content);
    for (const Offer& offer : offers) {
        QByteArray bytes = content.data(offer.mimeType);
        // A source may offer a format that it then fails to give.
        if (bytes.isEmpty())
            continue;
        ClipboardPicture decoded = ReadOffer(std::move(bytes), offer);
        if (decoded.picture.isNull())
            return decoded;
        picture = std::move(decoded.picture);
        break;
    }
    if (offers.empty() && content.hasImage())
        picture = qvariant_cast<QImage>(content.imageData());
    if (picture.isNull())
        return {};
    // A picture above 100 megapixels is shown only when it is an encoded one.
    if (const std::optional<Refusal> refusal = PictureSizeRefusal(picture))
        return Refused(*refusal);
    // Any other pixel format is converted, never reinterpreted as ARGB.
    return {picture.convertToFormat(QImage::Format_ARGB32), QString()};
}
