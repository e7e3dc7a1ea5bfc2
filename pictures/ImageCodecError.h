#pragma once
// The error raised when a picture file cannot be read or written; its
// message states the file and the reason, ready to be shown to the user.

#include <QString>
#include <stdexcept>
#include <system_error>

class ImageCodecError : public std::runtime_error {
public:
    explicit ImageCodecError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The system's own words for an errno value ("No space left on device").
inline QString SystemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}
