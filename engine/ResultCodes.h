#pragma once
// The result code of a run or a header test: a signed 32-bit value whose
// low byte says what happened. A code of kind ResultOtherVersion carries the
// header's format version above it: major in bits 31-24, minor in 23-16,
// release in 15-8.

#include <cstdint>
#include <string>

enum TResultKind : std::int32_t {
    ResultSuccess = 0,       // a valid header of this version; every encoding that runs
    ResultNotValid = 1,      // no valid header: checksum, layout, or no room for a header
    ResultOtherVersion = 2,  // a valid header of another format version
    ResultTooNarrow = 3,     // encoding refused: padded to whole tiles, narrower than the header
    ResultTooLarge = 4,      // encoding refused: a side or the tile size above 65535
};

// The kind of a code: its low byte.
TResultKind ResultKindOf(std::int32_t code);

// The code of a valid header of another format version.
std::int32_t OtherVersionCode(std::uint8_t major, std::uint8_t minor, std::uint8_t release);

// The message the user is shown for a code; empty for success and for a
// low byte that this engine never reports.
std::string ResultMessage(std::int32_t code);
