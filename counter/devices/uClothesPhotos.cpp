/*
 * Keeps the photo rows of an open order in step with its garments. Replacing first removes the
 * garment's old rows and then appends the new pictures, so confirming twice leaves no duplicates.
 */
#include "counter/devices/uClothesPhotos.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

namespace clothesphotos {

QByteArray BitmapBytes(const QImage& picture)
{
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return bytes;
}

void RemoveGarmentPhotos(std::vector<TClothesPhotoRow>& rows, int garment)
{
    std::erase_if(rows, [&](const TClothesPhotoRow& r) { return r.nGarment == garment; });
}

void ReplaceGarmentPhotos(std::vector<TClothesPhotoRow>& rows, int garment, const QString& seqNo,
                          const std::array<QImage, MaxPhotosPerGarment>& frames)
{
    RemoveGarmentPhotos(rows, garment);
    // With frames 0 and 2 filled and the others null, two rows are appended, their order number
    // empty.
    for (const QImage& picture : frames)
        if (!picture.isNull())
            rows.push_back({QString(), seqNo, BitmapBytes(picture), garment});
}

} // namespace clothesphotos
