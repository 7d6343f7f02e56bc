/*
 * Keeps the port state of the process in one object and turns stored requests into calls of
 * exchange. On the shared path a port is adopted under a handle, the handle is selected, and a
 * request is stored and then exchanged; the handle is looked up again at each exchange, so one
 * closed in between yields no port. The context path works the same way by context number, but
 * sends a copy of the request. The response stays in the state it belongs to.
 */
#include "cardreader/protocol/port_state.h"

#include <cstring>
#include <utility>

#include "cardreader/protocol/frame.h"
#include "cardreader/protocol/result_codes.h"

namespace kestrum {
namespace {

struct LibraryState {
    SharedPortState shared;
    ReaderContext contexts[kReaderContextCount];
};

LibraryState& library()
{
    static LibraryState state;
    return state;
}

// Free slots carry id 0, so without the test for id <= 0 a search for handle 0 would return a free
// slot.
SharedPortState::Handle* findHandle(SharedPortState& s, int id)
{
    if (id <= 0)
        return nullptr;
    for (auto& h : s.handles)
        if (h.id == id)
            return &h;
    return nullptr;
}

} // namespace

SharedPortState::SharedPortState() { std::memset(keys, 0xFF, sizeof keys); }

SharedPortState& sharedPortState() { return library().shared; }

int adoptSharedPort(std::unique_ptr<bus::Port> port, bool hid)
{
    SharedPortState& s = sharedPortState();
    SharedPortState::Handle* slot = nullptr;
    for (auto& h : s.handles)
        if (h.id == 0) {
            slot = &h;
            break;
        }
    if (slot == nullptr || port == nullptr)
        return 0;
    // Handles count up so that a stale handle does not name a newer port.
    int id = s.lastHandle;
    // After 0x7FFFFFFF the count restarts at 1, so ids stay positive and numbers still in use are
    // skipped. A free number always turns up, as at most 63 other slots are taken here.
    do {
        id = id == 0x7FFFFFFF ? 1 : id + 1;
    } while (findHandle(s, id) != nullptr);
    s.lastHandle = id;
    slot->id = id;
    slot->port = std::move(port);
    s.hid = hid;
    return id;
}

void selectSharedHandle(int handle) { sharedPortState().currentHandle = handle; }

void closeSharedHandle(int handle)
{
    SharedPortState& s = sharedPortState();
    if (SharedPortState::Handle* h = findHandle(s, handle)) {
        h->port.reset();
        h->id = 0;
    }
    // This runs even when the handle named no open port, so a stale selection is cleared too.
    if (s.currentHandle == handle)
        s.currentHandle = 0;
}

bus::Port* currentSharedPort()
{
    SharedPortState& s = sharedPortState();
    SharedPortState::Handle* h = findHandle(s, s.currentHandle);
    return h != nullptr ? h->port.get() : nullptr;
}

// Clearing the area first keeps bytes of a longer earlier request out of this one. With a capacity
// of 120 the payload can be at most 114 bytes.
bool setSharedRequest(std::uint8_t command, const std::uint8_t* payload, std::size_t length)
{
    SharedPortState& s = sharedPortState();
    std::memset(s.request, 0, kAreaSize);
    return setRequest(s.request, kBufferSize, 0x00, command, payload, length);
}

int sharedExchange(int rounds)
{
    SharedPortState& s = sharedPortState();
    ExchangeSetup setup;
    setup.port = currentSharedPort();
    setup.hid = s.hid;
    setup.request = s.request;
    setup.response = s.response;
    setup.send = s.send;
    setup.receive = s.receive;
    setup.hidLengths = &s.hidLengths;
    setup.frameLimit = kBufferSize;
    setup.rounds = rounds;
    return exchange(setup);
}

ReaderContext* readerContext(int n)
{
    if (n < 0 || n >= kReaderContextCount)
        return nullptr;
    return &library().contexts[n];
}

bool openReaderContext(int n, std::unique_ptr<bus::Port> port, bool hid)
{
    ReaderContext* c = readerContext(n);
    if (c == nullptr)
        return false;
    // The move destroys any port the context still held.
    c->port = std::move(port);
    c->hid = hid;
    if (!hid)
        c->open = true;
    return true;
}

// Tests port and not open, because opening a HID reader does not set open.
int closeReaderContext(int n)
{
    ReaderContext* c = readerContext(n);
    // A context that is not open has nothing to close.
    if (c == nullptr || c->port == nullptr)
        return -1;
    c->port.reset();
    c->open = false;
    return 1;
}

bool setContextRequest(int n, std::uint8_t command, const std::uint8_t* payload, std::size_t length)
{
    ReaderContext* c = readerContext(n);
    if (c == nullptr)
        return false;
    std::memset(c->request, 0, kAreaSize);
    return setRequest(c->request, kContextFrameLimit, c->deviceNumber, command, payload, length);
}

int contextExchange(int n, int rounds)
{
    ReaderContext* c = readerContext(n);
    if (c == nullptr)
        return kRequestNotWritten;
    // A context stages and checks at most 23 frame bytes.
    std::memset(c->staging, 0, kAreaSize);
    // exchange writes the check byte into the area it is given, so the copy leaves the stored
    // request as it was set.
    std::memcpy(c->staging, c->request, kContextFrameLimit);
    std::memset(c->raw, 0, kAreaSize);
    std::memset(c->response, 0, kAreaSize);
    ExchangeSetup setup;
    setup.port = c->port.get();
    setup.hid = c->hid;
    setup.request = c->staging;
    setup.response = c->raw;
    setup.send = c->send;
    setup.receive = c->receive;
    setup.hidLengths = &c->hidLengths;
    setup.frameLimit = kContextFrameLimit;
    setup.rounds = rounds;
    int result = exchange(setup);
    // Copied whatever the result: a frame that fails its check is still visible here, while an
    // exchange that received no whole frame leaves zeros.
    std::memcpy(c->response, c->raw, kContextFrameLimit);
    return result;
}

} // namespace kestrum
