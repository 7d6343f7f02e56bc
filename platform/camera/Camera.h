#pragma once
// A camera attached to the counter PC: list the cameras, open one, show its
// live picture in a panel, grab the current picture, close it. The real
// cameras come through the system's multimedia framework; tests install
// generated pictures instead.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QImage;
class QWidget;

namespace camera {

struct Device {
    QString id;
    QString description;
};

class Camera {
public:
    virtual ~Camera() = default;

    virtual QList<Device> devices() const = 0;
    // Opens a camera by id, the default one for an empty id, and starts it.
    // False when there is no such camera or it does not start.
    virtual bool open(const QString& id = QString()) = 0;
    // Shows the live picture stretched over the whole panel, until close.
    // Does nothing when no camera is open.
    virtual void startPreview(QWidget* panel) = 0;
    // The current picture; a null image when there is none (no camera, or it
    // has delivered no picture yet).
    virtual QImage grab() = 0;
    // Stops the camera and removes the preview. Safe to call when closed.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

// A new, closed camera of the kind in force.
std::unique_ptr<Camera> create();

// Replaces the kind of camera create makes; an empty function restores the
// real cameras. Tests use GeneratedCameras instead of calling this directly.
void installFactory(std::function<std::unique_ptr<Camera>()> factory);

} // namespace camera
