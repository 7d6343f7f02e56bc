#pragma once
// The garment conveyor's controller. Its maker ships a library without a
// published wire protocol, so the counter loads that library at run time by
// the file name its settings give and calls its three functions; every
// result is 0 on success. Tests use the recording double below or a double
// library that exports the same names.

#include <QString>
#include <cstdint>
#include <memory>

namespace conveyor {

class Conveyor {
public:
    virtual ~Conveyor() = default;
    // Opens the controller on a port at a baud rate.
    virtual int Init(std::uint16_t port, std::int32_t baud) = 0;
    // Brings a hook to the counter.
    virtual int MoveTo(std::int32_t hookNo) = 0;
    // Closes the controller; the library numbers this port from 1.
    virtual int Close(std::int32_t port) = 0;
};

// Loads the controller library (t3ic_init, t3MoveTo, t3ic_close). Null, with
// the reason in error, when the file cannot be loaded or lacks a function.
std::unique_ptr<Conveyor> LoadConveyorLibrary(const QString& file, QString* error);

} // namespace conveyor
