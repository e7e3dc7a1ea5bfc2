// The JPEG check: the end marker after the last scan.

#include "PictureDataChecks.h"

#include "PictureDataReading.h"

// Scans every byte after the JPEG signature for FF DA (scan) and FF D9 (end). A file that does not
// start with the signature gets an empty text.
QString JpegDataProblem(QIODevice& file)
{
    const PositionKeeper keep(file);
    if (!file.seek(0) || !file.peek(3).startsWith("\xFF\xD8\xFF"))
        return {};
    ByteReader in(file);
    bool scanSeen = false;
    bool endAfterLastScan = false;
    quint8 previous = 0;
    quint8 byte = 0;
    while (in.Next(byte)) {
        // Each new scan clears the end flag, so only an end marker after the last scan counts.
        if (previous == 0xFF && byte == 0xDA) {
            scanSeen = true;
            endAfterLastScan = false;
        } else if (previous == 0xFF && byte == 0xD9) {
            endAfterLastScan = true;
        }
        previous = byte;
    }
    return scanSeen && endAfterLastScan ? QString() : CutShortReason;
}
