/*
 * Drives the photo window with a generated camera, a clock that moves only when a test sets it,
 * and scripted message boxes, then checks files, thumbnails, dialog result and camera counters.
 * The button handlers are called directly and in order: start opens the camera, add takes a photo,
 * save closes with OK. File names come from the clock, so a test decides whether two photos share
 * a file. The last test needs no window and passes plain rows and frames to the functions that
 * replace or remove one garment's photos.
 */
#include "counter/devices/uClothesPhotos.h"
#include "counter/devices/uPhotoShoot.h"
#include "platform/camera/GeneratedCamera.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives the file name 20240305140709.bmp: month, day, minute and second are padded to two digits
// and the hour runs to 24.
const QDateTime kNoon(QDate(2024, 3, 5), QTime(14, 7, 9));

class PhotoShoot : public ::testing::Test {
protected:
    // The path the window is expected to write. It is exact to the second, so two times within one
    // second give the same path.
    QString photoFile(const QDateTime& t) const
    {
        return QDir(program.path())
            .filePath(QStringLiteral("photo/") + t.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".bmp"));
    }
    // The picture as it comes back from a bitmap file.
    QImage asSaved(int n) const { return cameras.picture(n).convertToFormat(QImage::Format_RGB888); }
    static QImage rgb(const QImage& i) { return i.convertToFormat(QImage::Format_RGB888); }

    // The window under test is a local of each test body, so it is destroyed before these members,
    // which it uses while it lives.
    QTemporaryDir program;
    camera::GeneratedCameras cameras;
    testsupport::ScriptedDialogs dialogs;
    testsupport::FixedClock clock{kNoon};
};

TEST_F(PhotoShoot, TakesPhotosAsBitmapFilesIntoTheThumbnailsAndClosesWithOk)
{
    TfrmPhotoShoot form(program.path());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("拍照"));
    form.btnStartClick();
    EXPECT_EQ(cameras.opened, 1);

    form.btnAddClick();
    // Without this step the second photo would get the first one's name and overwrite its file.
    clock.set(kNoon.addSecs(1));
    form.btnAddClick();

    EXPECT_EQ(form.PhotoCount(), 2);
    EXPECT_EQ(form.LastFileName(), photoFile(kNoon.addSecs(1)));
    for (int i = 0; i < 2; ++i) {
        const QDateTime t = kNoon.addSecs(i);
        QFile f(photoFile(t));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i;
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.left(2), QByteArray("BM")) << i;
        // Offset 28 is the 14-byte file header plus 14 bytes of the info header, where the bit
        // count starts with its low byte.
        EXPECT_EQ(quint8(bytes.at(28)), 24) << i; // bits per pixel
        EXPECT_EQ(rgb(QImage::fromData(bytes, "BMP")), asSaved(i)) << i;
        EXPECT_TRUE(form.HasPhoto(i));
        EXPECT_EQ(rgb(form.Photo(i)), asSaved(i));
        EXPECT_FALSE(form.imgPhoto[size_t(i)]->pixmap().isNull());
    }
    EXPECT_FALSE(form.HasPhoto(2));
    EXPECT_TRUE(form.imgPhoto[2]->pixmap().isNull());

    form.btnSaveClick();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    // The form still exists here, so it is the save button that closed the camera and not the
    // destructor.
    EXPECT_EQ(cameras.closed, 1);
}

TEST_F(PhotoShoot, TwoPhotosInOneSecondShareTheFileButKeepTheirOwnThumbnails)
{
    TfrmPhotoShoot form(program.path());
    form.btnStartClick();
    form.btnAddClick();
    form.btnAddClick();
    ASSERT_EQ(form.PhotoCount(), 2);
    // The later photo has overwritten the file. Photo(0) below must therefore come from memory, as
    // its picture is no longer on disk.
    EXPECT_EQ(rgb(QImage(photoFile(kNoon), "BMP")), asSaved(1));
    EXPECT_EQ(rgb(form.Photo(0)), asSaved(0));
    EXPECT_EQ(rgb(form.Photo(1)), asSaved(1));
    EXPECT_EQ(QDir(QDir(program.path()).filePath(QStringLiteral("photo"))).entryList(QDir::Files).size(), 1);
}

TEST_F(PhotoShoot, AFifthPhotoIsRefusedWithoutCapturing)
{
    TfrmPhotoShoot form(program.path());
    form.btnStartClick();
    for (int i = 0; i < 4; ++i) {
        clock.set(kNoon.addSecs(i));
        form.btnAddClick();
    }
    ASSERT_EQ(form.PhotoCount(), 4);
    EXPECT_TRUE(dialogs.messages.empty());
    // A second not used before: a file written for the fifth photo would get a name of its own and
    // be found below.
    clock.set(kNoon.addSecs(10));
    form.btnAddClick();
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("每件衣物只能保存4张照片")});
    EXPECT_EQ(form.PhotoCount(), 4);
    // The count stays at 4 because the limit is checked before a frame is taken from the camera.
    EXPECT_EQ(cameras.grabbed, 4);
    EXPECT_FALSE(QFile::exists(photoFile(kNoon.addSecs(10))));
}

TEST_F(PhotoShoot, WithoutACameraThePreviewStaysEmptyAndNoPhotoIsCounted)
{
    cameras.present = false;
    TfrmPhotoShoot form(program.path());
    form.btnStartClick();
    EXPECT_TRUE(form.pnlPreview->findChildren<QWidget*>().isEmpty());
    form.btnAddClick();
    EXPECT_EQ(form.PhotoCount(), 0);
    EXPECT_FALSE(form.HasPhoto(0));
    EXPECT_FALSE(QFile::exists(photoFile(kNoon)));
    EXPECT_TRUE(dialogs.messages.empty());
    // The window still closes with OK, holding no photos.
    form.btnSaveClick();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

TEST_F(PhotoShoot, NothingHappensBeforeStartOrWhenThePhotoFolderCannotBeMade)
{
    {
        TfrmPhotoShoot form(program.path());
        form.btnAddClick();
        form.btnSaveClick();
        EXPECT_EQ(form.PhotoCount(), 0);
        // Rejected is also the result of a dialog that was never closed, so the save button did
        // nothing before start.
        EXPECT_EQ(form.result(), int(QDialog::Rejected));
        EXPECT_EQ(cameras.opened, 0);
    }
    {
        // The "program folder" is a plain file: the photo folder cannot exist.
        const QString notAFolder = QDir(program.path()).filePath(QStringLiteral("file"));
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        TfrmPhotoShoot form(notAFolder);
        form.btnStartClick();
        form.btnAddClick();
        EXPECT_EQ(form.PhotoCount(), 0);
        // The folder is tried before the camera is asked for a frame, so a failure there costs no
        // capture.
        EXPECT_EQ(cameras.grabbed, 0);
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST(ClothesPhotos, ConfirmingReplacesOnlyThatGarmentsRowsAndRemovingDropsThem)
{
    camera::GeneratedCameras cameras;
    using clothesphotos::TClothesPhotoRow;
    // Garments 1 and 2 have tag numbers; 3 and 4 have none yet.
    std::vector<TClothesPhotoRow> rows = {
        {QString(), QStringLiteral("A001"), QByteArray("old-a1"), 1},
        {QString(), QStringLiteral("B002"), QByteArray("old-b"), 2},
        {QString(), QStringLiteral("A001"), QByteArray("old-a2"), 1},
        {QString(), QString(), QByteArray("old-untagged"), 4},
    };

    // Frames 1 and 3 hold photos.
    std::array<QImage, 4> frames{QImage(), cameras.picture(1), QImage(), cameras.picture(3)};
    // The garment's old rows go and the new ones are appended in frame order, with null frames
    // skipped. Garments 2 and 4 move up to places 0 and 1, and frames 1 and 3 become rows 2 and 3.
    clothesphotos::ReplaceGarmentPhotos(rows, 1, QStringLiteral("A001"), frames);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].nGarment, 2);
    EXPECT_EQ(rows[1].nGarment, 4);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(rows[i].sSeqNo, QStringLiteral("A001"));
        EXPECT_EQ(rows[i].nGarment, 1);
        EXPECT_TRUE(rows[i].sDocNo.isEmpty());
        EXPECT_EQ(rows[i].Photo.left(2), QByteArray("BM"));
    }
    EXPECT_EQ(QImage::fromData(rows[2].Photo, "BMP").convertToFormat(QImage::Format_RGB888),
              cameras.picture(1).convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(QImage::fromData(rows[3].Photo, "BMP").convertToFormat(QImage::Format_RGB888),
              cameras.picture(3).convertToFormat(QImage::Format_RGB888));

    // Two garments without a tag number keep their own photos.
    clothesphotos::ReplaceGarmentPhotos(rows, 3, QString(), frames);
    // Nothing was removed, so 4 rows plus 2 new ones make 6. Garment 4 also has an empty tag
    // number; matching by tag instead of nGarment would have dropped its row.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1].Photo, QByteArray("old-untagged"));

    // Confirming without photos leaves the garment without any.
    clothesphotos::ReplaceGarmentPhotos(rows, 1, QStringLiteral("A001"), {});
    // No frame holds a picture, so these calls only remove: 6 rows less 2 for garment 1 and 2 for
    // garment 3 leave 2.
    clothesphotos::ReplaceGarmentPhotos(rows, 3, QString(), {});
    ASSERT_EQ(rows.size(), 2u);
    clothesphotos::RemoveGarmentPhotos(rows, 2);
    clothesphotos::RemoveGarmentPhotos(rows, 4);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(clothesphotos::BitmapBytes(QImage()).isEmpty());
}

} // namespace
