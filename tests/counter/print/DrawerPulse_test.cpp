#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "platform/drawer/CaptureDrawer.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawerPulse, KickSendsTheGoldenPulseToTheDrawerPort)
{
    drawer::CaptureDrawer capture;
    const QString saved = DrawerPort;
    DrawerPort = QStringLiteral("LPT1");
    KickCashDrawer();
    DrawerPort = saved;
    ASSERT_EQ(capture.writes.size(), 1u);
    EXPECT_EQ(capture.writes[0].device, drawer::resolveDevice(QStringLiteral("LPT1"), {}));
    testsupport::expectGolden(QStringLiteral(GOLDEN_DIR), QStringLiteral("drawer_pulse.bin"), capture.writes[0].bytes);
}

} // namespace
