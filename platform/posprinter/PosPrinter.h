#pragma once
// Receipt printers that take ESC/POS commands. A job is built in memory as
// bytes and sent in one write to the printer's port: a device file (parallel
// or USB printer, serial line), a raw TCP printer, or a file. Tests install a
// sink that gathers every byte instead.

#include "platform/ports/PortTarget.h"

#include <QByteArray>
#include <QString>

class QImage;

namespace posprinter {

using ports::Result;

// The target a port name ("LPT1", "COM2") stands for (shared with the drawer).
using ports::resolveTarget;

// Sends one whole job to a target.
class Sink {
public:
    virtual ~Sink() = default;
    virtual Result send(const QString& target, const QByteArray& job) = 0;
};

// The sink in force; nullptr restores the one that writes to devices, TCP
// printers and files.
Sink& current();
void install(Sink* sink);

// ESC/POS commands of one job, appended in the order they are called.
class EscPosJob {
public:
    // ESC @ and the double-byte (GB) character mode.
    void reset();
    // Stores a picture in the printer's memory (GS *), in black and white,
    // scaled down to at most 384 x 256 dots. Nothing for a null image.
    void downloadImage(const QImage& image);
    // Prints the stored picture (GS /) from x dots.
    void printImage(int x);
    // GBK text in width and height magnification 1 or 2 (GS !).
    void text(const QByteArray& gbkText, int widthTimes, int heightTimes);
    // A Code 39 barcode (GS k 69) of data from x dots: module width 2,
    // 50 dots high, no human-readable line.
    void barcode39(const QByteArray& data, int x);
    void feedLine();
    // Full cut (GS V 0).
    void cut();

    const QByteArray& bytes() const { return bytes_; }

private:
    void setX(int x);
    QByteArray bytes_;
};

} // namespace posprinter
