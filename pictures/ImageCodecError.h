#pragma once
// The error raised when a picture file cannot be read or written: it carries
// the refusal (PictureRefusal.h), and its message states the reason, or the
// file and the reason once the file is named, ready to be shown to the user.

#include <QString>
#include <stdexcept>

#include "PictureRefusal.h"

// What was being done with the file that an error names; a pasted picture
// has no file.
enum class PictureAction { Reading, Saving, ReadingPasted };

class ImageCodecError : public std::runtime_error {
public:
    // The refusal; the message is its reason alone (the caller names the file).
    explicit ImageCodecError(Refusal refusal);
    // The refusal of `reason` with the file named: "Cannot read the picture
    // "<file>": <reason>" or "Cannot save the picture ..."; for a pasted
    // picture, "Cannot read the pasted picture: <reason>", `file` unused.
    ImageCodecError(PictureAction action, const QString& file, const ImageCodecError& reason);

    const Refusal& Why() const { return refusal_; }
    PictureRefusal Kind() const { return KindOf(refusal_.reason); }

private:
    Refusal refusal_;
};
