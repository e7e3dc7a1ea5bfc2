// Reading any bytes as a preferences file. What the reader accepts, the
// writer must write, and reading that back must give values that write the
// very same bytes again: nothing the reader lets in is lost or changed on the
// next save, and no save writes what the reader would refuse.

#include <QByteArray>
#include <cstdint>

#include "FuzzCheck.h"
#include "PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QVariantMap> read = PropertyList::Parse(bytes);
    if (!read)
        return 0;
    const std::optional<QByteArray> written = PropertyList::Serialize(*read);
    FuzzRequire(written.has_value(), "what the reader accepts can be written");
    const std::optional<QVariantMap> readAgain = PropertyList::Parse(*written);
    FuzzRequire(readAgain.has_value(), "what the writer writes can be read");
    // Compared as written bytes: a real of NaN equals no value, itself included.
    FuzzRequire(PropertyList::Serialize(*readAgain) == written, "a written file reads back as it was written");
    return 0;
}
