#pragma once
// Garment photos waiting in an open order: rows of tSal_ClothesPhoto keyed by
// the garment's tag number, with the order number still empty until the
// order is saved. The picture is kept as a bitmap file image.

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
};

constexpr int MaxPhotosPerGarment = 4;

// The picture in the bitmap file format (24 bits per pixel); empty for a
// null picture.
QByteArray BitmapBytes(const QImage& picture);

// The flaw picker's confirmation: the garment's rows are replaced by one row
// per picture that is not null, in frame order. Confirming with no pictures
// therefore removes the garment's photos.
void ReplaceGarmentPhotos(std::vector<TClothesPhotoRow>& rows, const QString& seqNo,
                          const std::array<QImage, MaxPhotosPerGarment>& frames);

// A garment taken off the order loses its photos.
void RemoveGarmentPhotos(std::vector<TClothesPhotoRow>& rows, const QString& seqNo);

} // namespace clothesphotos
