#pragma once
// Test double of the cameras: while a GeneratedCameras object lives, every
// camera the system creates yields generated pictures (each grab a new one),
// or behaves as if no camera were attached.

#include "platform/camera/Camera.h"

#include <QImage>
#include <QSize>

namespace camera {

class GeneratedCameras {
public:
    // Installs itself for the lifetime of the object.
    GeneratedCameras();
    ~GeneratedCameras();
    GeneratedCameras(const GeneratedCameras&) = delete;
    GeneratedCameras& operator=(const GeneratedCameras&) = delete;

    bool present = true; // false: no camera attached
    QSize size{320, 240};
    int grabbed = 0; // pictures handed out so far
    int opened = 0;  // cameras opened
    int closed = 0;  // open cameras closed

    // The n-th picture grab hands out (from 0): a colour of its own.
    QImage picture(int n) const;
};

} // namespace camera
