#pragma once
// Arithmetic-coded JPEG data that ends before its picture does.
//
// libjpeg's arithmetic decoder gives no warning when a scan's data ends
// early: it decodes the rest as if zeros followed, which is also how a whole
// file ends, since an encoder leaves out the zeros that would close a scan.
// Those zeros code what the model of the data expects: blocks that repeat
// what came before (a plain area, a stripe, a ramp). Data cut short leaves
// the model's guesses at random instead, blocks that change from one to the
// next. So the blocks that each scan decoded after its data ended are looked
// at once the picture is decoded.

#include <array>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "JpegReading.h"

// The arithmetic-coded scans of one file whose data ended before their last
// row; plain data, filled in by libjpeg's progress hook.
class JpegScanEnds {
public:
    // Notes the current scan of `info` when its arithmetic-coded data has
    // ended (the decoder met a marker other than a restart marker) while
    // whole rows of it are still to be decoded. Called between rows.
    void Observe(const jpeg_decompress_struct& info);

    bool Any() const { return count_ > 0; }

    // The most rows of pixels that a noted scan decoded after its data.
    int RowsAfterData(const jpeg_decompress_struct& info) const;

    // Of the blocks that the noted scans decoded after their data, from the
    // first row decoded wholly after it, those that change from the block
    // before them in what the scan codes: in a first scan of DC values, a
    // difference to the block before other than the last two; in a first
    // scan of other coefficients, the magnitudes of its band; in a
    // refinement scan, which coefficients of its band it makes nonzero.
    // Refinements of DC values are coded at a fixed probability and give no
    // pattern, so they are not counted. `coefficients` are those that
    // jpeg_read_coefficients gives for the same file.
    std::int64_t ChangingBlocks(jpeg_decompress_struct& info, jvirt_barray_ptr* coefficients) const;

private:
    struct ScanEnd {
        std::array<int, MAX_COMPS_IN_SCAN> components;
        int componentCount;
        int firstCoefficient, lastCoefficient, refinedBit, bit;
        JDIMENSION firstRowAfterData;  // in rows of MCUs of the whole picture
    };

    std::int64_t ChangingBlocks(jpeg_decompress_struct& info, jvirt_barray_ptr* coefficients, const ScanEnd& end) const;

    // Every scan carries at least one of at most 4 channels, and each
    // channel is carried by at most MaxJpegScansPerComponent scans (the
    // reader stops at the next).
    std::array<ScanEnd, 4 * MaxJpegScansPerComponent> ends_{};
    int count_ = 0;
    int lastScan_ = 0;
};
