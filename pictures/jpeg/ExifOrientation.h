#pragma once
// The orientation that a camera records in the EXIF data of a JPEG file.

#include <cstddef>
#include <span>

// The EXIF data of an APP1 segment starts with these six bytes; the TIFF
// structure that holds it follows them.
inline constexpr std::size_t ExifPrefixBytes = 6;

// True when an APP1 segment's data starts as EXIF data does ("Exif\0\0").
bool StartsAsExif(std::span<const unsigned char> segment);

// The Orientation tag (0x0112) of the first directory (IFD0) of the TIFF
// structure `tiff`, in either byte order: 1 to 8, or 0 when the structure
// records none or cannot be read. Every number is checked against the
// structure's own bounds, so a crafted structure is never read beyond them.
int ExifOrientation(std::span<const unsigned char> tiff);
