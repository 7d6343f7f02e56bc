#pragma once
// A customer display switched on (ESC "QC" set, COM250 at 9600 baud) whose
// port is not there: every serial port opens in an empty folder while this
// lives, so a garment-tag reader on a port fails the same way.

#include "counter/core/uDatabase.h"
#include "platform/serial/SerialPort.h"

#include <QTemporaryDir>

namespace testsupport {

class FailingDisplay {
public:
    explicit FailingDisplay(TdmDatabase& dm)
    {
        serial::setPortFolder(noPorts_.path());
        dm.nDisplayMk = 1;
        dm.nStandard = 1;
        dm.nDisplayCom = 250;
        dm.nDisplayRate = 9600;
    }
    ~FailingDisplay() { serial::setPortFolder({}); }
    FailingDisplay(const FailingDisplay&) = delete;
    FailingDisplay& operator=(const FailingDisplay&) = delete;

private:
    QTemporaryDir noPorts_;
};

} // namespace testsupport
