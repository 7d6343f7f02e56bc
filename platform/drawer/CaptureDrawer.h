#pragma once
// Test double of the drawer: records every write instead of touching a
// device, or fails each one with a given error.

#include "platform/drawer/Drawer.h"

#include <vector>

namespace drawer {

class CaptureDrawer final : public Drawer {
public:
    struct Write {
        QString device;
        QByteArray bytes;
    };

    // Installs itself for the lifetime of the object.
    CaptureDrawer();
    ~CaptureDrawer() override;
    CaptureDrawer(const CaptureDrawer&) = delete;
    CaptureDrawer& operator=(const CaptureDrawer&) = delete;

    std::vector<Write> writes; // successful writes, in order
    QString failWith;          // when set, every write fails with this error

    Result send(const QString& device, const QByteArray& bytes) override;
};

} // namespace drawer
