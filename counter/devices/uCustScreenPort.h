#pragma once
// What the two customer display classes share: where the port and baud rate
// come from, the serial line with its error reporting, and the commands both
// command sets know.
//
// A display error is shown once, as the display's own message, and then the
// display call returns false: the operator's action (a garment entered, a
// payment applied) always goes on.

#include <QString>

#include <functional>
#include <memory>

class QByteArray;

namespace serial {
class Port;
}

namespace custscreen {

struct PortSetting {
    int port = 0; // port index, 0 = COM1
    int baud = 0;
};

// The program installs a reader of the data module's cached display settings
// (nDisplayCom, nDisplayRate); each display reads it when it opens its port.
// Without one a display keeps the port and baud it started with.
void SetPortSettingSource(std::function<PortSetting()> source);

// The serial line of one display.
class DisplayLine {
public:
    DisplayLine(int port, int baud);
    ~DisplayLine(); // closes the port without a message
    DisplayLine(const DisplayLine&) = delete;
    DisplayLine& operator=(const DisplayLine&) = delete;

    int Port() const { return port_; }
    int Baud() const { return baud_; }
    bool IsOpen() const { return open_; }

    // When not open: takes port and baud from the setting source and opens.
    // A failure is reported and leaves the line closed, so the next use tries
    // again.
    bool Open();
    // Writes bytes; on failure reports errorText unless it is empty.
    bool Send(const QByteArray& bytes, const QString& errorText);
    // When open: closes, reporting a failure.
    bool Close();

private:
    int port_;
    int baud_;
    bool open_ = false;
    std::unique_ptr<serial::Port> line_;
};

// A display on its line; each command set adds its own commands.
class TDisplay {
public:
    int Port() const { return line_.Port(); }
    int Baud() const { return line_.Baud(); }
    bool IsOpen() const { return line_.IsOpen(); }

    bool OpenPort() { return line_.Open(); }
    bool ClosePort() { return line_.Close(); }

protected:
    TDisplay(int port, int baud) : line_(port, baud) {}
    ~TDisplay() = default;

    DisplayLine& Line() { return line_; }
    // The amount, ESC "QA" <text in GBK> CR; a failure is reported.
    bool SendAmountText(const QString& amount);
    // A form feed, which clears the display; the send is not checked.
    void SendFormFeed();

private:
    DisplayLine line_;
};

} // namespace custscreen
