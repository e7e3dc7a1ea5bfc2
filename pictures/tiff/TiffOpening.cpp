#include "TiffSupport.h"

#include <cstdarg>
#include <cstring>

#include "ImageCodecError.h"
#include "PictureLimits.h"
#include "WholeFileWriting.h"

namespace {

QIODevice& DeviceOf(thandle_t handle)
{
    return *static_cast<QIODevice*>(handle);
}

tmsize_t ReadBytes(thandle_t handle, void* buffer, tmsize_t size)
{
    return DeviceOf(handle).read(static_cast<char*>(buffer), size);
}

tmsize_t WriteBytes(thandle_t handle, void* buffer, tmsize_t size)
{
    return TryWriteAll(DeviceOf(handle), static_cast<const char*>(buffer), size) ? size : -1;
}

toff_t SeekTo(thandle_t handle, toff_t offset, int whence)
{
    QIODevice& device = DeviceOf(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = device.pos();
    else if (whence == SEEK_END)
        base = device.size();
    const qint64 target = base + static_cast<qint64>(offset);
    return target >= 0 && device.seek(target) ? static_cast<toff_t>(target) : static_cast<toff_t>(-1);
}

int CloseNothing(thandle_t)
{
    return 0;
}

toff_t SizeOf(thandle_t handle)
{
    return static_cast<toff_t>(DeviceOf(handle).size());
}

// No mapping: libtiff reads through the device.
int MapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// The name that libtiff puts before some of its messages.
const char* const TiffName = "picture";

QString Formatted(const char* format, va_list arguments)
{
    QString message = QString::vasprintf(format, arguments).trimmed();
    if (message.startsWith(QLatin1String(TiffName) + QLatin1String(": ")))
        message.remove(0, int(std::strlen(TiffName)) + 2);
    return message;
}

int KeepError(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* messages = static_cast<TiffMessages*>(user);
    const QString message = Formatted(format, arguments);
    if (messages->error.isEmpty())
        messages->error = message;
    if (messages->decoding && messages->damage.isEmpty())
        messages->damage = message;
    return 1;
}

// libtiff warns of much that does no harm (unknown tags, odd directories, a
// JPEG strip that codes more rows than the picture has left, old-style JPEG
// compression itself, whose decoder also corrects subsampling tags that its
// data contradicts). The decoders whose warnings mean missing pixels:
// libjpeg, under new-style JPEG ("JPEGLib") and old-style ("LibJpeg"), which
// fills what it cannot decode with grey; the fax decoders and JBIG, which
// stop at the end of their data and leave the rows after it undecoded.
bool WarnsOfDamage(const char* module)
{
    if (!module)
        return false;
    for (const char* name : {"JPEGLib", "LibJpeg", "JBIG"})
        if (std::strcmp(module, name) == 0)
            return true;
    return std::strncmp(module, "Fax", 3) == 0;
}

int KeepDataWarning(TIFF*, void* user, const char* module, const char* format, va_list arguments)
{
    auto* messages = static_cast<TiffMessages*>(user);
    if (messages->decoding && WarnsOfDamage(module) && messages->damage.isEmpty())
        messages->damage = Formatted(format, arguments);
    return 1;
}

}  // namespace

TiffPtr OpenTiffOver(QIODevice& device, const char* mode, TIFFOpenOptions* options)
{
    return TiffPtr(TIFFClientOpenExt(TiffName, mode, &device, ReadBytes, WriteBytes, SeekTo, CloseNothing, SizeOf,
                                     MapNothing, UnmapNothing, options));
}

void FailTiff(Refusal refusal)
{
    throw ImageCodecError(refusal.By(RefusalCodec::Tiff));
}

TiffPtr OpenTiff(QIODevice& device, TiffMessages& messages)
{
    if (!device.seek(0))
        return nullptr;
    const TiffOptionsPtr options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxTiffAllocationBytes);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), KeepDataWarning, &messages);
    // "O": the strip and tile offsets are read when they are needed, not all
    // at once, so that their number can be judged first.
    return OpenTiffOver(device, "rO", options.get());
}
