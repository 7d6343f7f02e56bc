// The real cameras, through Qt Multimedia: a module of its own, which the
// program loads when it first asks for a camera.

#include "platform/camera/Camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace camera {

namespace {

// A camera through Qt Multimedia. Frames arrive on the user-interface thread
// through the session's video sink; the last one is kept for grab.
class MultimediaCamera final : public Camera {
public:
    ~MultimediaCamera() override { close(); }

    QList<Device> devices() const override
    {
        QList<Device> list;
        const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
        for (const QCameraDevice& d : inputs)
            list.append({QString::fromUtf8(d.id()), d.description()});
        return list;
    }

    bool open(const QString& id) override
    {
        // Whatever was open is closed first, so a failed open leaves no camera open.
        close();
        QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (!id.isEmpty()) {
            // The null device replaces the default, so an id that matches nothing fails below
            // instead of opening the default camera.
            device = QCameraDevice();
            const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
            for (const QCameraDevice& d : inputs)
                if (QString::fromUtf8(d.id()) == id)
                    device = d;
        }
        if (device.isNull())
            return false;
        camera_ = std::make_unique<QCamera>(device);
        session_ = std::make_unique<QMediaCaptureSession>();
        sink_ = std::make_unique<QVideoSink>();
        session_->setCamera(camera_.get());
        // Without a preview, frames arrive at this sink, so grab works with no panel shown.
        follow(sink_.get());
        session_->setVideoSink(sink_.get());
        camera_->start();
        if (camera_->error() != QCamera::NoError) {
            close();
            return false;
        }
        return true;
    }

    void startPreview(QWidget* panel) override
    {
        if (!session_ || !panel)
            return;
        delete view_;
        view_ = new QVideoWidget(panel);
        // The picture fills the panel, as the counter's preview always did.
        view_->setAspectRatioMode(Qt::IgnoreAspectRatio);
        // A widget can hold only one layout, so one the panel already has is reused, also when the
        // preview is started again.
        if (!panel->layout()) {
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        panel->layout()->addWidget(view_);
        view_->show();
        follow(view_->videoSink());
        // The session delivers to one output. The widget's own sink takes the place of sink_ here,
        // which is why it had to be followed too for grab to keep getting new pictures.
        session_->setVideoOutput(view_.data());
    }

    // Frames are converted to an image only here, on demand; two grabs with no frame between them
    // give the same picture.
    QImage grab() override { return last_.isValid() ? last_.toImage() : QImage(); }

    void close() override
    {
        if (camera_)
            camera_->stop();
        // The session only points to the camera, view and sink, so it is detached and destroyed
        // before the camera and sink go. Each step copes with a part that is absent, which lets
        // open, its failure path and the destructor all call this.
        if (session_) {
            session_->setVideoOutput(nullptr);
            session_->setCamera(nullptr);
        }
        delete view_;
        session_.reset();
        camera_.reset();
        sink_.reset();
        // Without this, grab would still return the last picture after closing.
        last_ = QVideoFrame();
    }

    bool isOpen() const override { return camera_ != nullptr; }

private:
    void follow(QVideoSink* sink)
    {
        // The sink is also the connection's context, so the connection ends with the sink. The
        // lambda uses this, and close, run by the destructor too, destroys both sinks before last_
        // goes.
        QObject::connect(sink, &QVideoSink::videoFrameChanged, sink,
                         [this](const QVideoFrame& frame) { last_ = frame; });
    }

    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
    // The panel is the parent and may delete the view first; the pointer then turns null.
    QPointer<QVideoWidget> view_;
    QVideoFrame last_;
};

} // namespace

} // namespace camera

// C linkage keeps the exported name unmangled, so that create's loader can resolve it by its plain
// text. The caller owns the returned camera.
extern "C" Q_DECL_EXPORT camera::Camera* createMultimediaCamera() { return new camera::MultimediaCamera(); }
