#pragma once
// What reading and writing JPEG 2000 share: owners for OpenJPEG's objects,
// its stream over a Qt device, a codec that keeps its last error message,
// and the error raised when OpenJPEG fails.

#include <QIODevice>

#include <openjpeg.h>

#include <memory>
#include <string>

#include "PictureRefusal.h"

struct Jpeg2000CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct Jpeg2000StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct Jpeg2000ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Jpeg2000CodecPtr = std::unique_ptr<opj_codec_t, Jpeg2000CodecDeleter>;
using Jpeg2000StreamPtr = std::unique_ptr<opj_stream_t, Jpeg2000StreamDeleter>;
using Jpeg2000ImagePtr = std::unique_ptr<opj_image_t, Jpeg2000ImageDeleter>;

// OpenJPEG's stream over a Qt device: the picture file when reading
// (`input`), a buffer when writing. A reading device never moves past its end.
Jpeg2000StreamPtr MakeJpeg2000Stream(QIODevice& device, bool input);

// A codec (from opj_create_decompress or opj_create_compress) whose last
// error message goes to `reason`. When it cannot be set up, it is refused
// for `notSetUp` (CodecNotSetUpToRead or CodecNotSetUpToWrite).
Jpeg2000CodecPtr MakeJpeg2000Codec(opj_codec_t* created, std::string& reason, RefusalReason notSetUp);

// Raises ImageCodecError for the refusal, as JPEG 2000's ("JPEG 2000: ...").
[[noreturn]] void FailJpeg2000(Refusal refusal);
// The same for a reason that takes OpenJPEG's words, if it gave any.
[[noreturn]] void FailJpeg2000(RefusalReason why, const std::string& words);
