#include "platform/camera/Camera.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLibrary>

namespace camera {

namespace {

std::function<std::unique_ptr<Camera>()>& factory()
{
    static std::function<std::unique_ptr<Camera>()> f;
    return f;
}

// What the program has when the cameras' module cannot be loaded: no camera.
class NoCamera final : public Camera {
public:
    QList<Device> devices() const override { return {}; }
    bool open(const QString&) override { return false; }
    void startPreview(QWidget*) override {}
    QImage grab() override { return {}; }
    void close() override {}
    bool isOpen() const override { return false; }
};

// The module's maker of real cameras, loaded from the program's folder once;
// null when the module is missing.
Camera* (*multimediaCameras())()
{
    static const auto make = [] {
        QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(CAMERA_MODULE_FILE)));
        return reinterpret_cast<Camera* (*)()>(module.resolve("createMultimediaCamera"));
    }();
    return make;
}

} // namespace

std::unique_ptr<Camera> create()
{
    if (factory())
        return factory()();
    if (Camera* (*make)() = multimediaCameras())
        return std::unique_ptr<Camera>(make());
    return std::make_unique<NoCamera>();
}

void installFactory(std::function<std::unique_ptr<Camera>()> f) { factory() = std::move(f); }

} // namespace camera
