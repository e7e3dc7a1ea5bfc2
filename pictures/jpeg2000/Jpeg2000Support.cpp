#include "Jpeg2000Support.h"

#include "ImageCodecError.h"

namespace {

// OpenJPEG's error messages end with a newline; the last one is the reason.
void KeepError(const char* message, void* clientData)
{
    auto* reason = static_cast<std::string*>(clientData);
    *reason = message;
    while (!reason->empty() && (reason->back() == '\n' || reason->back() == '\r'))
        reason->pop_back();
}

void IgnoreMessage(const char*, void*) {}

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* userData)
{
    auto* device = static_cast<QIODevice*>(userData);
    const qint64 n = device->read(static_cast<char*>(buffer), static_cast<qint64>(count));
    return n > 0 ? static_cast<OPJ_SIZE_T>(n) : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* userData)
{
    auto* device = static_cast<QIODevice*>(userData);
    const qint64 n = device->write(static_cast<const char*>(buffer), static_cast<qint64>(count));
    return n >= 0 ? static_cast<OPJ_SIZE_T>(n) : static_cast<OPJ_SIZE_T>(-1);
}

bool MoveTo(QIODevice& device, qint64 position)
{
    if (position < 0 || (!device.isWritable() && position > device.size()))
        return false;
    return device.seek(position);
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* userData)
{
    auto* device = static_cast<QIODevice*>(userData);
    return MoveTo(*device, device->pos() + count) ? count : -1;
}

OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* userData)
{
    return MoveTo(*static_cast<QIODevice*>(userData), offset) ? OPJ_TRUE : OPJ_FALSE;
}

// What a reading stream holds at once. After every skip past a tile it
// reads this much anew, and a decoder of one part of a picture skips every
// tile before its own: a small buffer keeps that cheap (a tile's data is
// read in one piece whatever the buffer's size).
constexpr OPJ_SIZE_T ReadingChunkBytes = 64 * 1024;

}  // namespace

Jpeg2000StreamPtr MakeJpeg2000Stream(QIODevice& device, bool input)
{
    Jpeg2000StreamPtr stream(
        opj_stream_create(input ? ReadingChunkBytes : OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
    if (!stream)
        FailJpeg2000(RefusalReason::OutOfMemory);
    opj_stream_set_user_data(stream.get(), &device, nullptr);
    if (input) {
        opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(device.size()));
        opj_stream_set_read_function(stream.get(), ReadBytes);
    } else {
        opj_stream_set_write_function(stream.get(), WriteBytes);
    }
    opj_stream_set_skip_function(stream.get(), SkipBytes);
    opj_stream_set_seek_function(stream.get(), SeekTo);
    return stream;
}

void FailJpeg2000(Refusal refusal)
{
    throw ImageCodecError(refusal.By(RefusalCodec::Jpeg2000));
}

void FailJpeg2000(RefusalReason why, const std::string& words)
{
    FailJpeg2000(Refusal(why, QString::fromStdString(words)));
}

Jpeg2000CodecPtr MakeJpeg2000Codec(opj_codec_t* created, std::string& reason, RefusalReason notSetUp)
{
    Jpeg2000CodecPtr codec(created);
    if (!codec)
        FailJpeg2000(RefusalReason::OutOfMemory);
    if (!opj_set_error_handler(codec.get(), KeepError, &reason) ||
        !opj_set_warning_handler(codec.get(), IgnoreMessage, nullptr) ||
        !opj_set_info_handler(codec.get(), IgnoreMessage, nullptr))
        FailJpeg2000(notSetUp, reason);
    return codec;
}
