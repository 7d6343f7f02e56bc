#pragma once
// Test double of the drawer: captures every write (fdio::Capture) instead of
// touching a device, or fails each one with the chosen text.

#include "platform/drawer/Drawer.h"
#include "platform/fdio/Capture.h"

namespace drawer {

class CaptureDrawer final : public Drawer, public fdio::Capture {
public:
    // Installs itself for the lifetime of the object.
    CaptureDrawer();
    ~CaptureDrawer() override;
    CaptureDrawer(const CaptureDrawer&) = delete;
    CaptureDrawer& operator=(const CaptureDrawer&) = delete;

    Result send(const QString& device, const QByteArray& bytes) override;
};

} // namespace drawer
