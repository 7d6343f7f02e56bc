/*
 * Checks the camera interface through create() alone: a GeneratedCameras object set up beforehand
 * supplies predictable pictures and counts closes, while the last test runs without one and asks
 * for a device id that cannot exist.
 */
#include "platform/camera/Camera.h"
#include "platform/camera/GeneratedCamera.h"

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(GeneratedCamera, PreviewsInThePanelAndHandsOutANewPictureEachGrab)
{
    camera::GeneratedCameras cameras;
    std::unique_ptr<camera::Camera> cam = camera::create();
    QWidget panel;
    panel.resize(200, 150);

    EXPECT_TRUE(cam->grab().isNull()); // not open yet
    ASSERT_EQ(cam->devices().size(), 1);
    ASSERT_TRUE(cam->open());
    cam->startPreview(&panel);
    EXPECT_NE(panel.findChild<QLabel*>(), nullptr);

    // The refused grab before open() used up no picture, so numbering still starts here at
    // picture(0), then picture(1).
    const QImage first = cam->grab();
    const QImage second = cam->grab();
    EXPECT_EQ(first, cameras.picture(0));
    EXPECT_EQ(second, cameras.picture(1));
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), cameras.size);

    cam->close();
    EXPECT_FALSE(cam->isOpen());
    // close() itself has to take the preview label out, as the panel is still alive here.
    EXPECT_EQ(panel.findChild<QLabel*>(), nullptr);
    EXPECT_TRUE(cam->grab().isNull());
    EXPECT_EQ(cameras.closed, 1);
}

TEST(GeneratedCamera, WithoutACameraNothingOpensAndNothingIsGrabbed)
{
    camera::GeneratedCameras cameras;
    // Set before create(), so the camera finds no device from the start.
    cameras.present = false;
    std::unique_ptr<camera::Camera> cam = camera::create();
    QWidget panel;
    EXPECT_TRUE(cam->devices().isEmpty());
    EXPECT_FALSE(cam->open());
    cam->startPreview(&panel);
    EXPECT_TRUE(panel.children().isEmpty());
    EXPECT_TRUE(cam->grab().isNull());
}

TEST(MultimediaCamera, AnUnknownCameraDoesNotOpenAndGivesNoPicture)
{
    std::unique_ptr<camera::Camera> cam = camera::create();
    QWidget panel;
    EXPECT_FALSE(cam->open(QStringLiteral("no-such-camera")));
    EXPECT_FALSE(cam->isOpen());
    cam->startPreview(&panel);
    EXPECT_TRUE(panel.children().isEmpty());
    EXPECT_TRUE(cam->grab().isNull());
    // Closing a camera that never opened must be harmless.
    cam->close();
}

} // namespace
