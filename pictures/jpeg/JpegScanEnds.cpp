/*
 * Notes, while libjpeg decodes, the arithmetic-coded scans whose data ended early, then measures
 * how much the blocks they decoded afterwards vary. Observe runs from the progress hook before
 * each row and fills one ScanEnd per scan, up to the size of ends_. RowsAfterData and
 * ChangingBlocks read those records later; ChangingBlocks takes the coefficients of a second
 * reading through jpeg_read_coefficients. Each noted scan is walked in the order it codes its
 * blocks, and each block is compared with the one before it in the same channel through a
 * BlockChain.
 */
#include "JpegScanEnds.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Where the coefficients of a block, in the order a scan's band counts
// them, are kept in it.
constexpr std::array<int, DCTSIZE2> NaturalOrder = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Rounds up to a multiple of a positive step: RoundUp(5, 2) gives 6.
JDIMENSION RoundUp(JDIMENSION value, int step)
{
    const auto unit = static_cast<JDIMENSION>(step);
    return (value + unit - 1) / unit * unit;
}

// The blocks of one channel before the current one, in the order the scan
// codes them.
struct BlockChain {
    // False until a first block is seen, so the first block of a chain never counts as a change.
    bool started = false;
    int dc = 0;
    std::array<int, 2> differences{};  // the last two, the latest first
    JBLOCK previous{};
};

}  // namespace

void JpegScanEnds::Observe(const jpeg_decompress_struct& info)
{
    // A marker that libjpeg has read but not yet acted on means the scan's data has ended; restart
    // markers RST0 to RST7 only separate intervals inside a scan, so they are not such an end.
    const int marker = info.unread_marker;
    const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
    // Each scan is noted once, at the first row after its end. Once every row is in, nothing was
    // decoded after the data. A full array leaves later scans unnoted.
    if (!info.arith_code || marker == 0 || restart || info.input_iMCU_row >= info.total_iMCU_rows ||
        info.input_scan_number == lastScan_ || count_ == static_cast<int>(ends_.size()))
        return;
    if (info.Ss == 0 && info.Ah > 0)
        return;  // a refinement of DC values
    lastScan_ = info.input_scan_number;
    // count_ is below the array's size here because of the check above.
    ScanEnd& end = ends_[static_cast<std::size_t>(count_++)];
    // The count is capped so that the components array is never written past its end.
    end.componentCount = std::min(info.comps_in_scan, MAX_COMPS_IN_SCAN);
    for (int i = 0; i < end.componentCount; ++i)
        end.components[static_cast<std::size_t>(i)] = info.cur_comp_info[i]->component_index;
    end.firstCoefficient = info.Ss;
    // Se is capped at 63 so that the band stays inside a block.
    end.lastCoefficient = std::min(info.Se, DCTSIZE2 - 1);
    end.refinedBit = info.Ah > 0;
    end.bit = info.Al;
    end.firstRowAfterData = info.input_iMCU_row;
}

int JpegScanEnds::RowsAfterData(const jpeg_decompress_struct& info) const
{
    // Starts at the total, so with no noted scans the result is zero rows.
    JDIMENSION first = info.total_iMCU_rows;
    for (int i = 0; i < count_; ++i)
        first = std::min(first, ends_[static_cast<std::size_t>(i)].firstRowAfterData);
    // With 10 MCU rows, the earliest noted row 7 and a largest vertical factor of 2, the result is
    // 3 × 16 = 48 rows, capped at the picture's height.
    const auto rowsPerMcu = static_cast<JDIMENSION>(info.max_v_samp_factor * DCTSIZE);
    return static_cast<int>(std::min<JDIMENSION>(info.image_height, (info.total_iMCU_rows - first) * rowsPerMcu));
}

std::int64_t JpegScanEnds::ChangingBlocks(jpeg_decompress_struct& info, jvirt_barray_ptr* coefficients) const
{
    std::int64_t changing = 0;
    for (int i = 0; i < count_; ++i)
        changing += ChangingBlocks(info, coefficients, ends_[static_cast<std::size_t>(i)]);
    return changing;
}

std::int64_t JpegScanEnds::ChangingBlocks(jpeg_decompress_struct& info, jvirt_barray_ptr* coefficients,
                                          const ScanEnd& end) const
{
    // The magnitude at the scan's bit. A refinement scan compares only whether it equals 1; other
    // scans compare the magnitude itself.
    const auto bandValue = [&end](const JCOEF* block, int k) {
        const int magnitude = std::abs(block[NaturalOrder[static_cast<std::size_t>(k)]]) >> end.bit;
        return end.refinedBit ? magnitude == 1 : magnitude;  // a refinement makes coefficients 1 at its bit
    };
    const auto changes = [&](BlockChain& chain, const JCOEF* block) {
        bool changed = false;
        // With recorded differences {2, 2}, a next difference of 2 is no change, while 6 matches
        // neither and counts.
        if (end.firstCoefficient == 0) {
            const int dc = block[0] >> end.bit;
            const int difference = dc - chain.dc;
            changed = chain.started && difference != chain.differences[0] && difference != chain.differences[1];
            chain.differences = {difference, chain.differences[0]};
            chain.dc = dc;
        }
        // Stops at the first coefficient of the band that differs. DC is left to the branch above,
        // so the band starts at 1.
        for (int k = std::max(end.firstCoefficient, 1); k <= end.lastCoefficient && !changed; ++k)
            changed = chain.started && bandValue(block, k) != bandValue(chain.previous, k);
        // The whole block is kept so that the next block is compared against it.
        std::copy(block, block + DCTSIZE2, chain.previous);
        chain.started = true;
        return changed;
    };

    auto* common = reinterpret_cast<j_common_ptr>(&info);
    std::array<BlockChain, MAX_COMPS_IN_SCAN> chains{};
    std::int64_t changing = 0;
    // The row before the first one counted lets the chains know their
    // blocks before it.
    const JDIMENSION firstRow = end.firstRowAfterData > 0 ? end.firstRowAfterData - 1 : 0;
    // A scan of one channel is not interleaved: it codes only the blocks the channel really has,
    // row by row, so height_in_blocks bounds the rows.
    if (end.componentCount == 1) {
        const jpeg_component_info& component = info.comp_info[end.components[0]];
        const auto blockRows = static_cast<JDIMENSION>(component.v_samp_factor);
        for (JDIMENSION row = firstRow * blockRows; row < component.height_in_blocks; ++row) {
            const JBLOCKARRAY blocks =
                info.mem->access_virt_barray(common, coefficients[end.components[0]], row, 1, FALSE);
            // Rows before the first one wholly after the data only prime the chain; the bool added
            // to the count adds 0 or 1.
            const bool counted = row >= end.firstRowAfterData * blockRows;
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x)
                changing += changes(chains[0], blocks[0][x]) && counted;
        }
        return changing;
    }
    // Several channels: MCU by MCU, each channel's blocks of the MCU in rows.
    const auto mcuWidth = static_cast<JDIMENSION>(info.max_h_samp_factor * DCTSIZE);
    // MCUs per row, rounded up: a width of 100 with a largest horizontal factor of 2 gives
    // 16-pixel MCUs, 7 of them.
    const JDIMENSION mcusPerRow = (info.image_width + mcuWidth - 1) / mcuWidth;
    std::array<JBLOCKARRAY, MAX_COMPS_IN_SCAN> blocks{};
    for (JDIMENSION mcuRow = firstRow; mcuRow < info.total_iMCU_rows; ++mcuRow) {
        for (int c = 0; c < end.componentCount; ++c) {
            const jpeg_component_info& component = info.comp_info[end.components[static_cast<std::size_t>(c)]];
            const auto height = static_cast<JDIMENSION>(component.v_samp_factor);
            // An interleaved scan covers each channel up to whole MCUs. When an MCU row would read
            // past a channel's rounded-up blocks, the walk ends with what it has counted.
            if ((mcuRow + 1) * height > RoundUp(component.height_in_blocks, component.v_samp_factor))
                return changing;
            blocks[static_cast<std::size_t>(c)] = info.mem->access_virt_barray(
                common, coefficients[end.components[static_cast<std::size_t>(c)]], mcuRow * height, height, FALSE);
        }
        const bool counted = mcuRow >= end.firstRowAfterData;
        for (JDIMENSION mcu = 0; mcu < mcusPerRow; ++mcu) {
            for (int c = 0; c < end.componentCount; ++c) {
                const jpeg_component_info& component = info.comp_info[end.components[static_cast<std::size_t>(c)]];
                const auto width = static_cast<JDIMENSION>(component.h_samp_factor);
                // Blocks beyond the stored width, rounded up to the factor, are not read.
                const JDIMENSION stored = RoundUp(component.width_in_blocks, component.h_samp_factor);
                for (int y = 0; y < component.v_samp_factor; ++y)
                    for (JDIMENSION x = mcu * width; x < (mcu + 1) * width && x < stored; ++x)
                        changing +=
                            changes(chains[static_cast<std::size_t>(c)], blocks[static_cast<std::size_t>(c)][y][x]) &&
                            counted;
            }
        }
    }
    return changing;
}
