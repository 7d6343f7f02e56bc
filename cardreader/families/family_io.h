// What the exported families share: one command on the shared port state or
// on a reader context, the response data it left, and opening readers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum {

namespace bus {
class PortOpener;
struct DeviceRoots;
}  // namespace bus

// Response data of a command: data byte k is bytes[k]; length is the data
// length the reader announced.
struct ResponseData {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

// Makes handle current, sends one command and waits for its response:
// the exchange result code.
int sharedCommand(int handle, std::uint8_t command, const std::uint8_t* payload = nullptr, std::size_t length = 0);
ResponseData sharedResponse();

// The same on reader context n; -100 for a context outside 0 to 255.
int contextCommand(int n, std::uint8_t command, const std::uint8_t* payload = nullptr, std::size_t length = 0);
ResponseData contextResponse(int n);

// Opens a reader for the contact and Mifare families: port -1 is the HID
// reader, port p is COM (p + 1); a reader that does not answer the identity
// command leads to discovery. Returns the handle, -1 when discovery lists
// nothing, -3 when nothing listed answers.
int openSharedReader(int port);

// Opens context n (0: the HID reader, else COM n), falling back to
// discovery: 1, -2 nothing listed, -4 nothing answered, -1 for n outside 0
// to 255.
int openContextReader(int n);

// Tests open readers through their own opener and device tree; nullptr
// returns to the system's.
void setReaderOpenerForTests(bus::PortOpener* opener, const bus::DeviceRoots* roots);

}  // namespace kestrum
