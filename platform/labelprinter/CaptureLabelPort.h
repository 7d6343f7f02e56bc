/*
 * An object of this class puts itself in force as the port current() returns for as long as it
 * lives, so the code under test needs no handle to it; its destructor brings the device port back.
 */
#pragma once
// Test double of the label printer port: records every opening, write and
// close, or fails the opening or the writes.

#include "platform/labelprinter/LabelPrinter.h"

#include <vector>

namespace labelprinter {

class CaptureLabelPort final : public Port {
public:
    struct Opening {
        QString device;
        int baud = 0;
    };
    CaptureLabelPort() { install(this); }
    ~CaptureLabelPort() override { install(nullptr); }
    // install() keeps this object's address: a copy would never be in force, yet its end would
    // take the original out.
    CaptureLabelPort(const CaptureLabelPort&) = delete;
    CaptureLabelPort& operator=(const CaptureLabelPort&) = delete;

    std::vector<Opening> opens;
    std::vector<QByteArray> writes;
    int closes = 0;
    bool failOpen = false;
    bool failWrite = false;

    Result open(const QString& device, int baud) override
    {
        if (failOpen)
            return {false, device + QStringLiteral(": No such device")};
        opens.push_back({device, baud});
        open_ = true;
        return {true, {}};
    }
    Result write(const QByteArray& bytes) override
    {
        if (!open_ || failWrite)
            return {false, QStringLiteral("write failed")};
        writes.push_back(bytes);
        return {true, {}};
    }
    void close() override
    {
        // Counts only a close that ends an open port; closing twice adds one.
        if (open_)
            ++closes;
        open_ = false;
    }
    bool isOpen() const override { return open_; }

private:
    bool open_ = false;
};

} // namespace labelprinter
