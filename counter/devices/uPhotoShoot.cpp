/*
 * Runs a small camera dialog in which one camera object exists from the start click until the save
 * click or the window's destruction. Each added picture goes to a bitmap file first and is then
 * read back into the next free frame, so files exist on disk before the dialog is accepted. The
 * save click writes nothing itself; it releases the camera and ends the dialog with OK.
 */
#include "counter/devices/uPhotoShoot.h"

#include "platform/camera/Camera.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPhotoShoot::TfrmPhotoShoot(const QString& programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(programFolder)
{
    setWindowTitle(QStringLiteral("拍照"));

    pnlPreview = new QWidget(this);
    pnlPreview->setMinimumSize(320, 240);
    pnlPreview->setAutoFillBackground(true);

    auto* thumbs = new QGridLayout;
    // Fills a two-column grid row by row: frame 2 lands in row 1, column 0, and frame 3 in row 1,
    // column 1.
    for (int i = 0; i < MaxPhotos; ++i) {
        QLabel* img = new QLabel(this);
        img->setFixedSize(120, 90);
        img->setFrameShape(QFrame::Box);
        img->setScaledContents(true);
        imgPhoto[size_t(i)] = img;
        thumbs->addWidget(img, i / 2, i % 2);
    }

    btnStart = new QPushButton(QStringLiteral("开始拍照"), this);
    btnAdd = new QPushButton(QStringLiteral("添加照片"), this);
    btnSave = new QPushButton(QStringLiteral("保存照片"), this);
    connect(btnStart, &QPushButton::clicked, this, &TfrmPhotoShoot::btnStartClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmPhotoShoot::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmPhotoShoot::btnSaveClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStart);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnSave);

    auto* right = new QVBoxLayout;
    right->addLayout(thumbs);
    right->addStretch();
    right->addLayout(buttons);

    auto* main = new QHBoxLayout(this);
    main->addWidget(pnlPreview, 1);
    main->addLayout(right);
}

// The camera goes with the window; the preview panel is still alive here.
TfrmPhotoShoot::~TfrmPhotoShoot() = default;

QImage TfrmPhotoShoot::Photo(int frame) const
{
    return frame >= 0 && frame < MaxPhotos ? photos_[size_t(frame)] : QImage();
}

void TfrmPhotoShoot::btnStartClick()
{
    // A second click does nothing, so a running preview is not replaced by another camera object.
    if (capture_)
        return;
    capture_ = camera::create();
    if (capture_->open())
        capture_->startPreview(pnlPreview);
}

void TfrmPhotoShoot::btnAddClick()
{
    if (!capture_)
        return;
    if (photoCount_ >= MaxPhotos) {
        ui::showMessage(QStringLiteral("每件衣物只能保存4张照片"), this);
        return;
    }
    const QString folder = QDir(programFolder_).filePath(QStringLiteral("photo"));
    if (!QDir().mkpath(folder))
        return;
    const QString fileName =
        QDir(folder).filePath(Clock::now().toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".bmp"));
    // Two photos within one second share the name: the later one replaces
    // the file, the thumbnails keep their own pictures.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return;
    // The null test comes first, so only a real picture is converted to 24-bit colour and saved.
    // On failure the frames and the count stay as they were.
    const QImage picture = capture_->grab();
    if (picture.isNull() || !picture.convertToFormat(QImage::Format_RGB888).save(fileName, "BMP"))
        return;
    // The frame takes the picture as read back from the disk, so a file that cannot be read never
    // counts as a photo.
    const QImage saved(fileName, "BMP");
    if (saved.isNull())
        return;
    // The count doubles as the index of the next free frame. It moves only after every step above
    // succeeded, so the frames fill from 0 without gaps.
    const size_t frame = size_t(photoCount_);
    photos_[frame] = saved;
    hasPhoto_[frame] = true;
    imgPhoto[frame]->setPixmap(QPixmap::fromImage(saved));
    ++photoCount_;
    lastFileName_ = fileName;
}

void TfrmPhotoShoot::btnSaveClick()
{
    if (!capture_)
        return;
    capture_->close();
    capture_.reset();
    accept();
}
