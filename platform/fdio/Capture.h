#pragma once
// The one shape of the device layers' test doubles: a capturing double
// gathers every raw write a layer made (where it went and the bytes, in
// order) instead of touching a device, or fails every write with the text a
// test chose. The drawer, the serial ports and the printers to come all
// capture this way, so a test reads any device the same way.

#include <QByteArray>
#include <QString>
#include <vector>

namespace fdio {

struct CapturedWrite {
    QString device; // the device file or port the layer wrote to
    QByteArray bytes;
};

struct Capture {
    std::vector<CapturedWrite> writes; // successful writes, in order
    QString failWith;                  // when set, every write fails with this text

    // All bytes written, joined; to one device only when it is named.
    QByteArray written(const QString& device = {}) const
    {
        QByteArray all;
        for (const CapturedWrite& w : writes)
            if (device.isEmpty() || w.device == device)
                all += w.bytes;
        return all;
    }
};

} // namespace fdio
