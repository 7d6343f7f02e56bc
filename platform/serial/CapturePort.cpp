/*
 * Replaces the serial ports with ones that record into a shared CapturePorts object. Its
 * constructor installs a factory, so each port made by createPort writes its opens, writes and
 * closes to that one log and reads its failure switches at each call. The log must outlive its
 * ports, which hold a reference to it.
 */
#include "platform/serial/CapturePort.h"

namespace serial {

namespace {

class CapturePort final : public Port {
public:
    explicit CapturePort(CapturePorts& log) : log_(log) {}

    bool open(const QString& device, int baud) override
    {
        close();
        if (log_.failOpen || device.isEmpty()) {
            error_ = device + QStringLiteral(": cannot open");
            return false;
        }
        open_ = true;
        device_ = device;
        log_.opens.push_back({device, baud});
        return true;
    }

    bool write(const QByteArray& bytes, std::chrono::milliseconds) override
    {
        // A closed port fails even when failWith is empty, and a failed write is not recorded.
        if (!open_ || !log_.failWith.isEmpty()) {
            error_ = log_.failWith.isEmpty() ? QStringLiteral("write failed") : log_.failWith;
            return false;
        }
        log_.writes.push_back({device_, bytes});
        return true;
    }

    bool close() override
    {
        if (!open_)
            return true;
        open_ = false;
        // Counted before failClose is looked at, so a close that reports failure still counts and
        // leaves the port closed.
        ++log_.closes;
        if (log_.failClose) {
            error_ = QStringLiteral("close failed");
            return false;
        }
        return true;
    }

    bool isOpen() const override { return open_; }
    QString errorString() const override { return error_; }

private:
    CapturePorts& log_;
    bool open_ = false;
    QString device_;
    QString error_;
};

} // namespace

CapturePorts::CapturePorts()
{
    installFactory([this] { return std::unique_ptr<Port>(new CapturePort(*this)); });
}

CapturePorts::~CapturePorts() { installFactory({}); }

} // namespace serial
