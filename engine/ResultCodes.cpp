/*
 * Turns a result code into its kind and its user message. A code whose kind is ResultOtherVersion
 * also carries the header's version bytes above the kind. For example, OtherVersionCode(1, 0, 4)
 * gives 0x01000402. Its kind is 2, and its message names version 1.0.4.
 */
#include "ResultCodes.h"

namespace {

// A byte of the version that a code carries, as a decimal number.
std::string VersionPart(std::int32_t code, int shift)
{
    return std::to_string((static_cast<std::uint32_t>(code) >> shift) & 0xFF);
}

}  // namespace

TResultKind ResultKindOf(std::int32_t code)
{
    // Any low byte outside 0-4 is still cast. ResultMessage then matches no case and returns the
    // empty string.
    return static_cast<TResultKind>(code & 0xFF);
}

std::int32_t OtherVersionCode(std::uint8_t major, std::uint8_t minor, std::uint8_t release)
{
    return static_cast<std::int32_t>((std::uint32_t{major} << 24) | (std::uint32_t{minor} << 16) |
                                     (std::uint32_t{release} << 8) | ResultOtherVersion);
}

std::string ResultMessage(std::int32_t code)
{
    switch (ResultKindOf(code)) {
    case ResultNotValid:
        return "The uploaded photo is not encoded with Quill Marrow or has been modified.";
    case ResultOtherVersion:
        return "The uploaded photo is encoded with the library version " + VersionPart(code, 24) + "." +
               VersionPart(code, 16) + "." + VersionPart(code, 8) + "  which is not supported by this version.";
    case ResultTooNarrow:
        return "This picture is too narrow to be encoded with this tile size: padded to whole tiles it must be at "
               "least 240 pixels wide.";
    case ResultTooLarge:
        return "This picture is too large to be encoded: width, height and tile size must not exceed 65535 "
               "pixels.";
    case ResultSuccess:
        break;
    }
    return {};
}
