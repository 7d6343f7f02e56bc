#pragma once
// Garment photos waiting in an open order: rows of tSal_ClothesPhoto with the
// garment's tag number and the order number still empty until the order is
// saved. The picture is kept as a bitmap file image. While the order is open
// a row belongs to its garment by the garment's key in the order, not by its
// tag number: a tag number may still be empty, and two garments without one
// must not share their photos.

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

class QImage;

namespace clothesphotos {

struct TClothesPhotoRow {
    QString sDocNo; // empty until the order is saved
    QString sSeqNo; // the garment's tag number
    QByteArray Photo;
    int nGarment = 0; // the garment's key in the open order (never stored)
};

constexpr int MaxPhotosPerGarment = 4;

// The picture in the bitmap file format (24 bits per pixel); empty for a
// null picture.
QByteArray BitmapBytes(const QImage& picture);

// The flaw picker's confirmation: the rows of the garment (by its key) are
// replaced by one row per picture that is not null, in frame order, under
// its tag number. Confirming with no pictures removes the garment's photos.
void ReplaceGarmentPhotos(std::vector<TClothesPhotoRow>& rows, int garment, const QString& seqNo,
                          const std::array<QImage, MaxPhotosPerGarment>& frames);

// A garment taken off the order loses its photos.
void RemoveGarmentPhotos(std::vector<TClothesPhotoRow>& rows, int garment);

} // namespace clothesphotos
