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

// The description with a column the table class keeps hidden (a picture, a
// flag) shown, for the form that edits it.
tables::TableSchema WithColumnShown(tables::TableSchema table, const QString& column);
