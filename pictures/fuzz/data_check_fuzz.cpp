// One picture data check on any bytes, read through a buffer from a position
// inside them: the check must answer without a fault and leave the position
// where it was. CMakeLists.txt builds this once for each check, naming the
// check in QM_DATA_CHECK (a function of FuzzedChecks.h).

#include <QBuffer>
#include <QByteArray>
#include <cstdint>

#include "FuzzCheck.h"
#include "FuzzedChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    // A position that the check does not start from, another for each input.
    const qint64 position = size == 0 ? 0 : data[size - 1] % (static_cast<qint64>(size) + 1);
    file.seek(position);
    QM_DATA_CHECK(file);
    FuzzRequire(file.pos() == position, "the check leaves the position as it was");
    return 0;
}
