#pragma once
// The camera window "拍照": the clerk starts the camera, adds up to four
// photos of a garment's defects, and saves them. Each photo is written as a
// bitmap file under the program folder's "photo" folder and kept in one of
// four thumbnails; the opener takes the flagged thumbnails when the window
// closes with OK ("保存照片"). Closing it any other way takes no photos.

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace camera {
class Camera;
}

class TfrmPhotoShoot : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxPhotos = 4;

    explicit TfrmPhotoShoot(const QString& programFolder, QWidget* parent = nullptr);
    ~TfrmPhotoShoot() override;

    // What the window kept: photos taken in this opening, the file of the last
    // one, and per thumbnail its picture and whether it holds a photo.
    int PhotoCount() const { return photoCount_; }
    const QString& LastFileName() const { return lastFileName_; }
    bool HasPhoto(int frame) const { return frame >= 0 && frame < MaxPhotos && hasPhoto_[size_t(frame)]; }
    QImage Photo(int frame) const;

    QPushButton* btnStart = nullptr; // "开始拍照"
    QPushButton* btnAdd = nullptr;   // "添加照片"
    QPushButton* btnSave = nullptr;  // "保存照片"
    QWidget* pnlPreview = nullptr;
    std::array<QLabel*, MaxPhotos> imgPhoto{};

public slots:
    // Starts the camera with its picture in the preview panel. Without a
    // camera the panel stays empty and no photo can be taken.
    void btnStartClick();
    // Takes a photo into the next thumbnail (only while started).
    void btnAddClick();
    // Stops the camera and closes with OK (only while started).
    void btnSaveClick();

private:
    QString programFolder_;
    std::unique_ptr<camera::Camera> capture_;
    int photoCount_ = 0;
    QString lastFileName_;
    std::array<QImage, MaxPhotos> photos_;
    std::array<bool, MaxPhotos> hasPhoto_{};
};
