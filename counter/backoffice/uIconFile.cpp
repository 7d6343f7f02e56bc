/*
 * Loads icon pictures from files of one fixed size, keeps them as BMP bytes and shows them in a
 * label. The row is written last, after the size has matched, so a wrong file leaves its field
 * alone.
 */
#include "counter/backoffice/uIconFile.h"

#include "counter/core/uInfoDataSet.h"
#include "platform/ui/Dialogs.h"

#include <QBuffer>
#include <QLabel>
#include <QPixmap>

bool ReadIconFile(const QString& fileName, const QSize& size, QImage& image, QByteArray& bmp)
{
    image = QImage(fileName);
    bmp.clear();
    // An unreadable file gives a null image of 0 x 0 and is refused here too, with bmp already
    // emptied.
    if (image.size() != size)
        return false;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return true;
}

tables::TableSchema WithColumnShown(tables::TableSchema table, const QString& column)
{
    // table is a copy, so the caller's description keeps its Hidden flag.
    for (tables::Column& c : table.columns)
        if (c.name == column)
            c.flags &= ~unsigned(tables::Hidden);
    return table;
}

void ShowIcon(QLabel* picture, const QByteArray& bytes)
{
    QPixmap pic;
    if (!bytes.isEmpty())
        pic.loadFromData(bytes);
    picture->setPixmap(pic);
}

void TakeIconFile(QWidget* owner, QLabel* picture, TInfoDataSet& rows, const QString& fileName, const QSize& size)
{
    QImage image;
    QByteArray bytes;
    if (!ReadIconFile(fileName, size, image, bytes)) {
        ui::showMessage(QStringLiteral("图标规格不对"), owner);
        picture->clear();
        return;
    }
    picture->setPixmap(QPixmap::fromImage(image));
    if (rows.Editing())
        rows.AssignField(QStringLiteral("bIcon"), bytes);
}
