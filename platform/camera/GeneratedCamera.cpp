/*
 * Makes cameras whose pictures are computed from a running number instead of captured. While a
 * GeneratedCameras object exists, its maker sits in the factory that create consults, and each
 * camera made there holds a reference back to it. Picture size, presence and the counters live in
 * that shared object, so it must outlive its cameras.
 */
#include "platform/camera/GeneratedCamera.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace camera {

namespace {

class GeneratedCamera final : public Camera {
public:
    explicit GeneratedCamera(GeneratedCameras& source) : source_(source) {}
    ~GeneratedCamera() override { close(); }

    QList<Device> devices() const override
    {
        if (!source_.present)
            return {};
        return {{QStringLiteral("generated"), QStringLiteral("Generated pictures")}};
    }

    bool open(const QString& id) override
    {
        // An open camera is closed and counted as closed even when the id is then refused.
        close();
        if (!source_.present || (!id.isEmpty() && id != QStringLiteral("generated")))
            return false;
        open_ = true;
        ++source_.opened;
        return true;
    }

    void startPreview(QWidget* panel) override
    {
        if (!open_ || !panel)
            return;
        delete view_;
        view_ = new QLabel(panel);
        view_->setObjectName(QStringLiteral("generatedPreview"));
        view_->setScaledContents(true);
        // A still of the picture the next grab returns; grabbed does not advance, and later grabs
        // do not repaint it.
        view_->setPixmap(QPixmap::fromImage(source_.picture(source_.grabbed)));
        view_->setGeometry(panel->rect());
        view_->show();
    }

    QImage grab() override
    {
        if (!open_)
            return {};
        return source_.picture(source_.grabbed++);
    }

    void close() override
    {
        delete view_;
        if (open_)
            ++source_.closed;
        open_ = false;
    }

    bool isOpen() const override { return open_; }

private:
    GeneratedCameras& source_;
    bool open_ = false;
    // Becomes null if the panel deletes its child label first, so close never deletes it twice.
    QPointer<QLabel> view_;
};

} // namespace

GeneratedCameras::GeneratedCameras()
{
    installFactory([this] { return std::unique_ptr<Camera>(new GeneratedCamera(*this)); });
}

GeneratedCameras::~GeneratedCameras() { installFactory({}); }

QImage GeneratedCameras::picture(int n) const
{
    QImage image(size, QImage::Format_RGB32);
    // The hue moves 67 degrees a picture: n = 6 gives 402 % 360 = 42.
    image.fill(QColor::fromHsv((n * 67) % 360, 200, 220));
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 4, size.height() / 4, QColor::fromHsv((n * 67 + 180) % 360, 255, 128));
    return image;
}

} // namespace camera
