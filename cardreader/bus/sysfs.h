// Small helpers for reading the kernel's device lists under /sys.
#pragma once

#include <string>
#include <vector>

namespace kestrum::bus {

// The names in a folder (without "." and ".."), in natural order (tty2 before
// tty10). False when the folder does not open.
bool listFolder(const std::string& path, std::vector<std::string>& names);

// The first 4 KiB of a small text file such as a sysfs attribute. False when
// it cannot be read.
bool readTextFile(const std::string& path, std::string& text);

bool pathExists(const std::string& path);

} // namespace kestrum::bus
