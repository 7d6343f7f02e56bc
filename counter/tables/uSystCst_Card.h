#pragma once
// Member cards: the rows of tCst_Card, look-ups by number, telephone and
// name, card passwords (salted hashes, checked in code; no record carries
// them), validity, the own-shop test and the database side of importing a
// card kept in an old layout. Reading and writing the card itself goes
// through the card device installed for the program (TCardDevice).

#include "counter/tables/TableFrame.h"
#include "counter/tables/uCardError.h"

#include <cstdint>
#include <functional>

namespace counter {

class TtCst_Customer;
class TtCst_CardType;
class TtCst_CardExchange;
class TtCst_Card;

struct TtCst_CardRec {
    int nRecState = 1; // 1 text layout or table row, 3 old 'N' layout, 4 old '^'/'n' layout
    QString sCardNo;   // the key
    int nCardType = 0;
    QString sCardTypeName; // in memory: only the old 'N' layout names its type
    Currency cCardCost;
    Currency cInputCash; // principal balance
    Currency cFreeCost;  // bonus balance
    QDateTime dtValidity;  // not set: no limit
    int nICCard = 0;       // 0 magnetic, 1 contact chip, 2 Mifare
    QString sCstNo;
    QString sCstName;
    QString sTel;
    QString sIDCard;
    QString sShopNo; // the issuing shop
    QDateTime dtRegDate;
    int nValid = 1; // 1 normal, 0 reported lost, -1 returned
    int nUpLoad = 0;
    Currency cSumCost;
    Currency cSumInput;
    int nExchCount = 0;
    Currency cCashValue;
    Currency cInputValue;
    int nValue = 0;      // points
    QByteArray bCompact; // in memory: the 160-byte Mifare image
};

// True when the card row now holds other money, points, exchange count or
// state than seen: another counter changed the card since seen was read.
bool CardChangedSince(const TtCst_CardRec& seen, const TtCst_CardRec& now);

// An action that writes the card onto its chip counts one more exchange, on
// the chip and on the row alike, so that the image written before can be
// told from the new one (an old image is refused by LockForChange). A card
// without a chip keeps its count.
void RaiseChipCount(TtCst_CardRec& card);

// Reading and writing member cards and garment tags on the readers. The
// contact chip and Mifare code implements it and installs it once for the
// program (TtCst_Card::SetCardDevice). Results are those of the TtCst_Card
// operations that forward to it. machine: 0 WD1012, 1 usbrf, 2 Kestrum.
class TCardDevice {
public:
    virtual ~TCardDevice() = default;
    virtual bool IsIcCardPresent(TtCst_Card& card, int port, int speed) = 0;
    virtual int ReadCard(TtCst_Card& card, int port, int speed, TtCst_CardRec& r) = 0;
    virtual int WriteCard(TtCst_Card& card, int port, int speed, const TtCst_CardRec& r) = 0;
    virtual bool ClearCard(TtCst_Card& card, int port, int speed) = 0;
    virtual int ConvertOldCard(TtCst_Card& card, int port, int speed, TtCst_CardRec& r) = 0;
    virtual bool IsBlankM1Card(TtCst_Card& card, int machine, int port) = 0;
    virtual bool ClearM1Card(TtCst_Card& card, int machine, int port) = 0;
    virtual int ReadM1Card(TtCst_Card& card, int machine, int port, TtCst_CardRec& r) = 0;
    virtual int WriteM1Card(TtCst_Card& card, int machine, int port, TtCst_CardRec& r) = 0;
    virtual bool WriteGarmentTag(TtCst_Card& card, int machine, int port, const QString& tagNo) = 0;
    virtual void ReadGarmentTag(TtCst_Card& card, int machine, int port, QString& tagNo) = 0;
    // An operator card: blocks 1 and 2 of sector 0 (16 bytes each) on the
    // Mifare reader kind. False after the reader's message; a device without
    // the operation writes nothing.
    virtual bool WriteOperatorCard(TtCst_Card&, int /*machine*/, int /*port*/, const QByteArray& /*block1*/,
                                   const QByteArray& /*block2*/)
    {
        return false;
    }
};

// What every card object of this installation starts with: the card code and
// Mifare key halves, this shop and this POS.
struct TCardInstallation {
    QString cardCode;
    QString m1KeySuffix;
    QString shopNo;
    int posNo = 0;
};

class TtCst_Card : public tables::TableFrame<TtCst_CardRec> {
public:
    // Sets ChipType from this POS's contact chip setting (nICType, through
    // the installed source): 1 when it is not 0, else 0.
    explicit TtCst_Card(db::Connection& c);
    ~TtCst_Card() override;
    // The data module installs a reader of its nICType; without one a new
    // object starts with chip type 0.
    static void SetChipTypeSource(std::function<int()> source);
    // The data module installs its installation's keys, shop and POS, so that
    // a card object made by any form reads and writes the chips of this shop;
    // without one a new object starts with no key and no shop.
    static void SetInstallationSource(std::function<TCardInstallation()> source);
    static const tables::TableDef<TtCst_CardRec>& Definition();

    std::uint8_t ChipType = 0; // contact chip: 0 SLE4442, 1 SLE4428
    QString CardCode;          // the installation's card code, 6 hex digits
    QString M1Key;             // Mifare sector key: CardCode + the fixed suffix, 12 hex digits
    QString ShopNo;            // this shop
    int PosNo = 0;             // this POS
    std::unique_ptr<TtCst_Customer> Customers;
    std::unique_ptr<TtCst_CardType> CardTypes;
    std::unique_ptr<TtCst_CardExchange> Exchanges;

    void SetCardKeyPrefix(const QString& cardCode, const QString& m1KeySuffix);
    void SetChipType(int kind) { ChipType = static_cast<std::uint8_t>(kind); }
    // This shop and POS (the data module's ShopNo and PosNo), for the own-shop
    // test and the numbers of the old-card import.
    void SetShop(const QString& shopNo, int posNo);

    // Rows. InsertRecord and UpdateRecord refuse a record without a card number
    // (false, no statement). The insert stores the card password as a salted
    // hash; the update leaves it as it is and writes nUpLoad 0.
    bool InsertRecord(const TtCst_CardRec& r, const QString& password = {});
    bool UpdateRecord(const TtCst_CardRec& r, const db::Where& where);
    using TableFrame::DeleteRecords;
    using TableFrame::GetRecord;    // by sCardNo; no row: the record is left as it was
    using TableFrame::LockRecord;   // by sCardNo, inside the caller's transaction
    using TableFrame::RecordExists; // by sCardNo

    // The card an action that changes it computes from, read again inside
    // the caller's write transaction under the row's lock: the first lock of
    // every card action (counter/tables/RowLocks.h). seen: the card as the
    // window read it, from the chip for a chip card. Gives the locked row; a
    // chip written at another shop since its row here (its exchange count
    // above the row's) gives the chip; a chip card this shop has no row of
    // gives seen (hasRow false), so that the caller inserts the row from the
    // chip's image. Throws ECardError, before anything is written, for a chip
    // whose exchange count is below its row's (an old image of the card:
    // copied or put back), for a card reported lost or returned (by its row,
    // or by the blacklist and the chip when there is no row), whatever its
    // medium, and for a card without a chip whose row is gone: such a card is
    // only its row, and a row that went away under the lock went with a
    // return, so it is never made again from the window's copy.
    // A card without a chip (read by its number) whose row names another
    // issuing shop is refused too, whatever the foreign-card setting says:
    // its row here is this shop's copy, which no other shop's use reaches.
    // A chip of this shop's own card without a row here is refused (only
    // another shop's card is taken in from its chip), and so is an image a
    // save wrote before it was rolled back (TRolledBackChips): the chip is
    // put back first when it is on the reader.
    TtCst_CardRec LockForChange(const TtCst_CardRec& seen, bool* hasRow = nullptr);
    // The card row a handheld terminal's record moves, read under its lock
    // inside the caller's write transaction, with LockForChange's checks of
    // what the row alone tells.
    struct TTerminalCardRow {
        bool found = false; // the card has a row here (row); none and on no blacklist: the journal row alone
        TtCst_CardRec row;
        // Returned (by its row, or by the blacklist when there is no row), or
        // another shop's card without a chip: no record moves it.
        QString refusal;
        // Reported lost (by its row, or by the blacklist): a record made
        // before lostAt (its first report in the blacklist; not set when none
        // tells) moves it, one made after is refused.
        bool lost = false;
        QDateTime lostAt;
    };
    TTerminalCardRow LockForTerminal(const QString& cardNo);
    // Throws ECardError when seen, read without a chip, stands for a row
    // (row) that another shop issued.
    void RefuseForeignNumberCard(const TtCst_CardRec& seen, const TtCst_CardRec& row) const;
    // The issuing shop of such a card, empty for a chip card or a card of
    // this shop: a card without a chip is only its row, and only its issuing
    // shop's row is the one every use reaches.
    QString ForeignNumberCardShop(const TtCst_CardRec& seen, const TtCst_CardRec& row) const;

    // Locks the rows of every card of the customer, in card-number order,
    // inside the caller's write transaction: an action that changes the
    // member and its cards takes them before the member's row (the lock
    // order of counter/tables/RowLocks.h).
    void LockCardsOfCustomer(const QString& customerNo);

    // Stores a new card password as a salted hash; the row is uploaded again.
    bool UpdatePassword(const QString& cardNo, const QString& password);
    // Sets nValid (1 normal, 0 lost, -1 returned); the row is uploaded again.
    bool SetCardValid(const QString& cardNo, int state);
    // The customer's first card by card number; empty when none.
    QString GetCardNoOfCustomer(const QString& customerNo);
    // The first card (by card number) whose telephone, or holder's name,
    // contains text; false with r untouched when there is none.
    bool FindByTel(const QString& text, TtCst_CardRec& r);
    bool FindByName(const QString& text, TtCst_CardRec& r);
    // A card of this system: its shop is this shop or one of tBas_ShopInfo.
    bool IsOwnShopCard(const QString& shopNo);

    // The database side of importing a card read in an old layout (r as
    // decoded; layoutN: the old 'N' layout, which names its type). Finds or
    // makes the card type ('N'), finds the holder ('N') or makes a customer,
    // and for a card without a row writes the opening journal row and the
    // card row. Runs in the caller's transaction (its own when none is open).
    // 0 done; -1 when a write failed (after its "数据信息" box).
    int ImportOldCard(TtCst_CardRec& r, bool layoutN);

    // The card itself, through the installed card device. Without one, every
    // operation answers as a reader that does not open (after saying so).
    static void SetCardDevice(TCardDevice* device);
    static TCardDevice* CardDevice();
    // The installed device; without one the clerk is told that the reader
    // did not open, and null: what each operation below answers then.
    static TCardDevice* CardDeviceOrSay();
    bool IsIcCardPresent(int port, int speed);
    int ReadCard(int port, int speed, TtCst_CardRec& r);
    int WriteCard(int port, int speed, const TtCst_CardRec& r);
    bool ClearCard(int port, int speed);
    int ConvertOldCard(int port, int speed, TtCst_CardRec& r);
    bool IsBlankM1CardWd1012(int port) { return m1Blank(0, port); }
    bool IsBlankM1CardUsbrf(int port) { return m1Blank(1, port); }
    bool IsBlankM1CardKestrum(int port) { return m1Blank(2, port); }
    bool ClearM1CardWd1012(int port) { return m1Clear(0, port); }
    bool ClearM1CardUsbrf(int port) { return m1Clear(1, port); }
    bool ClearM1CardKestrum(int port) { return m1Clear(2, port); }
    int ReadM1CardWd1012(int port, TtCst_CardRec& r) { return m1Read(0, port, r); }
    int ReadM1CardUsbrf(int port, TtCst_CardRec& r) { return m1Read(1, port, r); }
    int ReadM1CardKestrum(int port, TtCst_CardRec& r) { return m1Read(2, port, r); }
    int WriteM1CardWd1012(int port, TtCst_CardRec& r) { return m1Write(0, port, r); }
    int WriteM1CardUsbrf(int port, TtCst_CardRec& r) { return m1Write(1, port, r); }
    int WriteM1CardKestrum(int port, TtCst_CardRec& r) { return m1Write(2, port, r); }
    bool WriteGarmentTag(int machine, int port, const QString& tagNo);
    void ReadGarmentTag(int machine, int port, QString& tagNo); // unchanged on failure
    bool WriteOperatorCard(int machine, int port, const QByteArray& block1, const QByteArray& block2);

protected:
    const tables::TableDef<TtCst_CardRec>& Def() const override { return Definition(); }
    void InitMemoryFields(TtCst_CardRec& r) const override { r.nRecState = 1; }

private:
    // Another shop's card without a chip, or a card reported lost or
    // returned: ECardError.
    void refuseUnusable(const TtCst_CardRec& seen, const TtCst_CardRec& row) const;
    // Throws ECardError when seen is an image a rolled-back save wrote and
    // row (null: none) has not caught up with it since.
    void refuseRolledBackImage(const TtCst_CardRec& seen, const TtCst_CardRec* row);
    bool findFirst(const QString& column, const QString& text, TtCst_CardRec& r);
    bool m1Blank(int machine, int port);
    bool m1Clear(int machine, int port);
    int m1Read(int machine, int port, TtCst_CardRec& r);
    int m1Write(int machine, int port, TtCst_CardRec& r);
};

} // namespace counter
