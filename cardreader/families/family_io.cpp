#include "cardreader/families/family_io.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "cardreader/bus/device_paths.h"
#include "cardreader/bus/port.h"
#include "cardreader/bus/port_opener.h"
#include "cardreader/protocol/discovery.h"
#include "cardreader/protocol/frame.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"

namespace kestrum {
namespace {

constexpr std::uint8_t kCmdIdentity = 0xA1;

struct OpenSeam {
    bus::PortOpener* opener = nullptr;
    const bus::DeviceRoots* roots = nullptr;
};

OpenSeam& seam()
{
    static OpenSeam s;
    return s;
}

bus::PortOpener& opener()
{
    static bus::SystemPortOpener system;
    return seam().opener != nullptr ? *seam().opener : system;
}

const bus::DeviceRoots& roots()
{
    static const bus::DeviceRoots system;
    return seam().roots != nullptr ? *seam().roots : system;
}

// The failure of the try that got furthest in the last open: a reader that
// answered with an error status tells more than one whose answer was
// malformed, that more than a silent one, and that more than a port that did
// not open. 0 after an open that succeeded.
int& lastOpenFailure()
{
    static int failure = 0;
    return failure;
}

int depthOf(int failure)
{
    if (failure <= -201)
        return 4;
    if (failure == kMalformedResponse)
        return 3;
    if (failure == kNoResponse)
        return 2;
    return 1;
}

// The failure of an identity exchange; receive holds what arrived of its
// answer. A reader that sent part of an answer has answered, wrongly: told
// as a malformed answer, not as silence.
void noteOpenFailure(int failure, const std::uint8_t* receive)
{
    if (failure == kNoResponse && std::any_of(receive, receive + kBufferSize, [](std::uint8_t b) { return b != 0; }))
        failure = kMalformedResponse;
    if (depthOf(failure) > depthOf(lastOpenFailure()))
        lastOpenFailure() = failure;
}

ResponseData dataOf(const std::uint8_t* area)
{
    // The exchange has checked that the announced data fit what was held.
    return ResponseData{area + kResponseDataOffset, area[4]};
}

// Port number 0 stands for the HID reader wherever a port is opened.
std::unique_ptr<bus::Port> openNumbered(int comPort, bool& hid)
{
    hid = comPort <= 0;
    if (comPort < -1)
        return nullptr;
    return hid ? opener().openHidReader() : opener().openSerial(comPort);
}

// Adopts the port as a shared handle and confirms it with the identity
// command; closes it again when the reader does not answer.
int tryShared(int comPort)
{
    bool hid = false;
    std::unique_ptr<bus::Port> port = openNumbered(comPort, hid);
    if (port == nullptr)
        return 0;
    const int handle = adoptSharedPort(std::move(port), hid);
    if (handle <= 0)
        return 0;
    const int answer = sharedCommand(handle, kCmdIdentity);
    if (answer == kExchangeOk)
        return handle;
    noteOpenFailure(answer, sharedPortState().receive);
    closeSharedHandle(handle);
    return 0;
}

bool tryContext(int n, int comPort)
{
    bool hid = false;
    std::unique_ptr<bus::Port> port = openNumbered(comPort, hid);
    if (port == nullptr)
        return false;
    openReaderContext(n, std::move(port), hid);
    const int answer = contextCommand(n, kCmdIdentity);
    if (answer == kExchangeOk)
        return true;
    noteOpenFailure(answer, readerContext(n)->receive);
    closeReaderContext(n);
    return false;
}

} // namespace

int sharedCommand(int handle, std::uint8_t command, const std::uint8_t* payload, std::size_t length)
{
    selectSharedHandle(handle);
    if (!setSharedRequest(command, payload, length))
        return kRequestNotWritten;
    return sharedExchange();
}

ResponseData sharedResponse() { return dataOf(sharedPortState().response); }

int contextCommand(int n, std::uint8_t command, const std::uint8_t* payload, std::size_t length)
{
    if (!setContextRequest(n, command, payload, length))
        return kRequestNotWritten;
    return contextExchange(n);
}

ResponseData contextResponse(int n)
{
    ReaderContext* c = readerContext(n);
    if (c == nullptr)
        return {};
    return dataOf(c->response);
}

namespace {
int openSharedReaderOnce(int port);
int openContextReaderOnce(int n);
} // namespace

int openSharedReader(int port)
{
    lastOpenFailure() = kRequestNotWritten;
    const int handle = openSharedReaderOnce(port);
    if (handle > 0)
        lastOpenFailure() = 0;
    return handle;
}

int openContextReader(int n)
{
    lastOpenFailure() = kRequestNotWritten;
    const int result = openContextReaderOnce(n);
    if (result == kExchangeOk)
        lastOpenFailure() = 0;
    return result;
}

int lastOpenError() { return lastOpenFailure(); }

namespace {
int openSharedReaderOnce(int port)
{
    // Port p is COM (p + 1); the HID reader is -1 (and, as everywhere, COM0).
    if (port != INT_MAX) {
        if (int handle = tryShared(port == -1 ? -1 : port + 1); handle > 0)
            return handle;
    }
    ReaderList& list = readerList();
    discoverReaders(roots(), opener(), list);
    if (list.count <= 0)
        return -1;
    for (int i = list.count - 1; i >= 0; --i)
        if (int handle = tryShared(list.entries[i]); handle > 0)
            return handle;
    return -3;
}

int openContextReaderOnce(int n)
{
    if (readerContext(n) == nullptr)
        return -1;
    if (tryContext(n, n))
        return kExchangeOk;
    ReaderList& list = readerList();
    discoverReaders(roots(), opener(), list);
    if (list.count <= 0)
        return -2;
    for (int i = list.count - 1; i >= 0; --i)
        if (tryContext(n, list.entries[i]))
            return kExchangeOk;
    return -4;
}
} // namespace

void setReaderOpenerForTests(bus::PortOpener* opener, const bus::DeviceRoots* roots)
{
    seam().opener = opener;
    seam().roots = roots;
}

} // namespace kestrum
