#pragma once
// Small pieces the base-data forms share: icon pictures loaded from files
// and table descriptions with a hidden column shown.

#include "counter/tables/TableSchema.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// Reads a picture file. True when it is exactly `size`: image holds it and
// bmp its bytes as a bitmap, as the icon columns keep them.
bool ReadIconFile(const QString& fileName, const QSize& size, QImage& image, QByteArray& bmp);

class QLabel;
class QWidget;
class TInfoDataSet;

// Shows icon bytes in the picture box (an empty box for none).
void ShowIcon(QLabel* picture, const QByteArray& bytes);
// The "装载..." of an icon: a picture file of exactly `size` is shown and,
// while a row is being edited, becomes its bIcon; any other shows
// "图标规格不对" and clears the box.
void TakeIconFile(QWidget* owner, QLabel* picture, TInfoDataSet& rows, const QString& fileName, const QSize& size);

// The description with a column the table class keeps hidden (a picture, a
// flag) shown, for the form that edits it.
tables::TableSchema WithColumnShown(tables::TableSchema table, const QString& column);
