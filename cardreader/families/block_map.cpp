/*
 * Converts between sector and block numbers by arithmetic, with -1 for input outside the card;
 * nextSpreadBlock alone does no range check.
 */
#include "cardreader/families/block_map.h"

namespace kestrum {
namespace {

constexpr int kSmallSectors = 32; // sectors of four blocks
constexpr int kLargeSectorStart = 128;
constexpr int kLargeSectorBlocks = 16;

int blocksIn(int sector) { return sector < kSmallSectors ? 4 : kLargeSectorBlocks; }

} // namespace

int sectorBlock(int sector, int index)
{
    if (sector < 0 || sector >= kSectorCount || index < 0 || index >= blocksIn(sector))
        return -1;
    if (sector < kSmallSectors)
        return sector * 4 + index;
    // Sector 33, index 2 gives 128 + 16 + 2 = 146.
    return kLargeSectorStart + (sector - kSmallSectors) * kLargeSectorBlocks + index;
}

int trailerBlock(int sector)
{
    if (sector < 0 || sector >= kSectorCount)
        return -1;
    return sectorBlock(sector, blocksIn(sector) - 1);
}

int sectorOfBlock(int block)
{
    if (!validBlock(block))
        return -1;
    if (block < kLargeSectorStart)
        return block / 4;
    return kSmallSectors + (block - kLargeSectorStart) / kLargeSectorBlocks;
}

// One skip is enough, since the block after a skipped one never needs skipping: 2 leads past 3 to
// 4. Near the end, 254 gives 256, so the caller must check the result.
int nextSpreadBlock(int block, bool first)
{
    int b = first ? block : block + 1;
    if (b == 0 || (b + 1) % 4 == 0)
        ++b;
    return b;
}

} // namespace kestrum
