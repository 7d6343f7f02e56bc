#include "counter/backoffice/uIconFile.h"

#include <QBuffer>

bool ReadIconFile(const QString& fileName, const QSize& size, QImage& image, QByteArray& bmp)
{
    image = QImage(fileName);
    bmp.clear();
    if (image.size() != size)
        return false;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return true;
}

tables::TableSchema WithColumnShown(tables::TableSchema table, const QString& column)
{
    for (tables::Column& c : table.columns)
        if (c.name == column)
            c.flags &= ~unsigned(tables::Hidden);
    return table;
}
