#pragma once
// The card device of the counter: member cards on contact chips (SLE4442,
// SLE4428) and on Mifare cards through the three reader kinds (0 WD1012,
// 1 usbrf, 2 Kestrum), and garment tags, over the reader libraries loaded at
// run time (uCardLibraries). Installed once for the program
// (TtCst_Card::SetCardDevice); every message goes to a "数据信息" box.
//
// Writes never leave a card that reads as a member card with mixed
// contents: the layout marker is taken off first, the body written and read
// back, and the marker written (and checked) last.

#include "counter/tables/uSystCst_Card.h"

#include <memory>

namespace carddev {
class TCardLibraries;
}

namespace counter {

class TCardReaders : public TCardDevice {
public:
    // folder: the program folder (settings, relative library names).
    explicit TCardReaders(const QString& folder);
    ~TCardReaders() override;

    // The reader test of the settings forms: the contact reader opens (and is
    // closed again).
    bool TestIcReader(int port, int speed);

    bool IsIcCardPresent(TtCst_Card& card, int port, int speed) override;
    int ReadCard(TtCst_Card& card, int port, int speed, TtCst_CardRec& r) override;
    int WriteCard(TtCst_Card& card, int port, int speed, const TtCst_CardRec& r) override;
    bool ClearCard(TtCst_Card& card, int port, int speed) override;
    int ConvertOldCard(TtCst_Card& card, int port, int speed, TtCst_CardRec& r) override;
    bool IsBlankM1Card(TtCst_Card& card, int machine, int port) override;
    bool ClearM1Card(TtCst_Card& card, int machine, int port) override;
    int ReadM1Card(TtCst_Card& card, int machine, int port, TtCst_CardRec& r) override;
    int WriteM1Card(TtCst_Card& card, int machine, int port, TtCst_CardRec& r) override;
    bool WriteGarmentTag(TtCst_Card& card, int machine, int port, const QString& tagNo) override;
    void ReadGarmentTag(TtCst_Card& card, int machine, int port, QString& tagNo) override;
    bool WriteOperatorCard(TtCst_Card& card, int machine, int port, const QByteArray& block1,
                           const QByteArray& block2) override;

    // The loaded reader libraries (the memory card routines use them too).
    carddev::TCardLibraries& Libraries() { return *libs_; }

    // The usbrf reader's handle; it stays open once opened.
    int UsbrfUsbHandle = -1;

    class Session; // one Mifare operation on one reader kind

private:
    std::unique_ptr<Session> session(TtCst_Card& card, int machine);
    // A session with its port open and, on the usbrf reader, the card
    // selected; nullptr after telling the clerk why not.
    std::unique_ptr<Session> selectedSession(TtCst_Card& card, int machine, int port);
    // A usable session with its port open; a port that does not open is told.
    std::unique_ptr<Session> openedSession(TtCst_Card& card, int machine, int port);
    QByteArray contactImage(int handle, std::uint8_t chip, int length, bool& ok);

    std::unique_ptr<carddev::TCardLibraries> libs_;
};

} // namespace counter
