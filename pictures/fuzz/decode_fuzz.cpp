// One picture reader on any bytes: it either refuses them with the error
// that names a reason or gives a picture in 32-bit ARGB within the bound for
// pictures that open. CMakeLists.txt builds this once for each reader, naming
// it in QM_DECODE.

#include <QBuffer>
#include <QByteArray>
#include <cstdint>

#include "FuzzCheck.h"
#include "FuzzedChecks.h"
#include "ImageCodecError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    try {
        const QImage picture = QM_DECODE(file);
        FuzzRequire(!picture.isNull(), "a reader that does not refuse gives a picture");
        FuzzRequire(picture.format() == QImage::Format_ARGB32, "the picture is in 32-bit ARGB");
        FuzzRequire(!ExceedsPictureLimit(picture.width(), picture.height(), MaxEncodedPicturePixels),
                    "the picture is within the bound for pictures that open");
    } catch (const ImageCodecError&) {
    }
    return 0;
}
