// Finding readers when the caller names no port that answers: serial ports
// with a device behind them that have a COM<n> link and open, then every
// hidraw device with the reader's vendor and product.
#pragma once

#include "cardreader/bus/device_paths.h"

namespace kestrum {

namespace bus {
class PortOpener;
}

inline constexpr int kMaxReaderEntries = 256;
inline constexpr int kHidReaderEntry = -1;

struct ReaderList {
    int entries[kMaxReaderEntries] = {}; // COM n, or -1 for the HID reader
    int count = 0;
};

// Rebuilds list from empty: serial entries in ascending port number, then one
// entry -1 per matching hidraw device. Every serial candidate is opened once
// through opener and closed again (a COM0 link tests the HID reader instead);
// a port that does not open, for instance because another program holds it,
// is left out. Returns 0, or -1 when <sys>/class/tty or <sys>/class/hidraw
// cannot be read; the entries found before that stay listed.
int discoverReaders(const bus::DeviceRoots& roots, bus::PortOpener& opener, ReaderList& list);

// The process's reader list, which the open operations rebuild and read.
ReaderList& readerList();

} // namespace kestrum
