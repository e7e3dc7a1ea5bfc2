/*
 * Builds ImageCodecError's messages from a refusal: its reason alone, or prefixed by the action
 * and file; both constructors keep the refusal itself for Why and Kind.
 */
#include "ImageCodecError.h"

#include <utility>

namespace {

QString FileMessage(PictureAction action, const QString& file, const Refusal& refusal)
{
    switch (action) {
    case PictureAction::Reading:
        return QStringLiteral("Cannot read the picture \"%1\": %2").arg(file, RefusalText(refusal));
    case PictureAction::Saving:
        return QStringLiteral("Cannot save the picture \"%1\": %2").arg(file, RefusalText(refusal));
    case PictureAction::ReadingPasted:
        // The pasted case breaks out to the line below, which leaves the file name unused.
        break;
    }
    return QStringLiteral("Cannot read the pasted picture: %1").arg(RefusalText(refusal));
}

}  // namespace

ImageCodecError::ImageCodecError(Refusal refusal)
    : std::runtime_error(RefusalText(refusal).toStdString()), refusal_(std::move(refusal))
{}

// Builds the message from the refusal, not from reason's message, so naming a file again never
// nests prefixes.
ImageCodecError::ImageCodecError(PictureAction action, const QString& file, const ImageCodecError& reason)
    : std::runtime_error(FileMessage(action, file, reason.refusal_).toStdString()), refusal_(reason.refusal_)
{}
