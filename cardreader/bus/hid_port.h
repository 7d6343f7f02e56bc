// The HID reader through Linux hidraw.
#pragma once

#include <cstdint>
#include <memory>

#include "cardreader/bus/device_paths.h"

namespace kestrum::bus {

class Port;

inline constexpr std::uint16_t kReaderVendorId = 0x5131;
inline constexpr std::uint16_t kReaderProductId = 0x2007;

// Opens the first hidraw device (in the order of <sys>/class/hidraw) whose
// vendor and product are the reader's, exclusively, from its node under
// <dev>. nullptr when there is none or none opens.
std::unique_ptr<Port> openHidReader(const DeviceRoots& roots);

} // namespace kestrum::bus
