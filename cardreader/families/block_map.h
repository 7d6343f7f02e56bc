// Mifare Classic block numbers. Sectors 0 to 31 have four blocks, sectors 32
// to 39 (on 4K cards) sixteen, starting at block 128; the last block of a
// sector is its trailer (keys and access bits).
#pragma once

namespace kestrum {

inline constexpr int kSectorCount = 40;
inline constexpr int kBlockCount = 256;

// A block number of a 4K card: 0 to 255.
inline constexpr bool validBlock(int block) { return block >= 0 && block < kBlockCount; }

// Block `index` of `sector`, or -1 for a sector outside 0 to 39 or an index
// outside the sector.
int sectorBlock(int sector, int index);

// The trailer block of `sector`, or -1 for a sector outside 0 to 39.
int trailerBlock(int sector);

// The sector that holds `block`, or -1 for a block outside 0 to 255.
int sectorOfBlock(int block);

// The data-spreading walk of the multi-reader family: the block after
// `block` (or `block` itself when `first`), skipping block 0 and every block
// whose successor is a multiple of four.
int nextSpreadBlock(int block, bool first);

} // namespace kestrum
