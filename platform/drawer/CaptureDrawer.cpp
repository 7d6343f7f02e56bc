/*
 * Constructing one makes it the drawer kick() sends to; destroying it brings back the port writer,
 * whatever was installed before.
 */
#include "platform/drawer/CaptureDrawer.h"

namespace drawer {

CaptureDrawer::CaptureDrawer() { install(this); }

CaptureDrawer::~CaptureDrawer() { install(nullptr); }

Result CaptureDrawer::send(const QString& device, const QByteArray& bytes)
{
    if (!failWith.isEmpty())
        return {false, failWith};
    writes.push_back({device, bytes});
    return {true, {}};
}

} // namespace drawer
