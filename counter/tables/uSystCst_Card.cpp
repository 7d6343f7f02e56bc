/*
 * Keeps the member cards: their rows, password hashes, import from older cards, and the way to the
 * chip device. A change to a card starts with LockForChange, which locks the row, weighs it
 * against what was read from the card and either returns the record to work on or throws
 * ECardError. For chip cards nExchCount decides which side is newer, so RaiseChipCount has to go
 * with each change. The device is one pointer for the whole program, while shop, POS and keys
 * belong to each object and are taken from the registered sources when it is made.
 */
#include "counter/tables/uSystCst_Card.h"

#include "counter/tables/RowLocks.h"
#include "counter/tables/uRolledBackChips.h"
#include "counter/tables/TextSearch.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/secret/Secret.h"
#include "platform/types/Clock.h"

#include <QSqlQuery>
#include <optional>

namespace counter {

using R = TtCst_CardRec;
using namespace tables;

namespace {
// Not owned: nothing here deletes it, so whoever installs a device must keep it alive until
// another pointer, or null, takes its place.
TCardDevice* installedDevice = nullptr;

// A static inside a function is built on first use, so a source can be registered at any point of
// the program's start.
std::function<int()>& chipTypeSource()
{
    static std::function<int()> source;
    return source;
}

std::function<TCardInstallation()>& installationSource()
{
    static std::function<TCardInstallation()> source;
    return source;
}

// What an operation on the card says when no card device is installed: the
// reader cannot be opened.
const char* const kPortNotOpened = "端口打开失败！";

// The installed chip device; without one the clerk is told (text) and the
// operation reports failure.
TCardDevice* device(const char* text = kPortNotOpened)
{
    if (!installedDevice)
        showWriteFailure(QString::fromUtf8(text));
    return installedDevice;
}
} // namespace

// The three helper tables share this object's connection, so what they write falls into the same
// transaction as the card.
TtCst_Card::TtCst_Card(db::Connection& c)
    : TableFrame(c), Customers(std::make_unique<TtCst_Customer>(c)), CardTypes(std::make_unique<TtCst_CardType>(c)),
      Exchanges(std::make_unique<TtCst_CardExchange>(c))
{
    // The sources are asked once, here. One registered later has no effect on objects that already
    // exist.
    if (chipTypeSource())
        SetChipType(chipTypeSource()() != 0 ? 1 : 0);
    if (installationSource()) {
        const TCardInstallation i = installationSource()();
        SetCardKeyPrefix(i.cardCode, i.m1KeySuffix);
        SetShop(i.shopNo, i.posNo);
    }
}

void TtCst_Card::SetChipTypeSource(std::function<int()> source) { chipTypeSource() = std::move(source); }

void TtCst_Card::SetInstallationSource(std::function<TCardInstallation()> source)
{
    installationSource() = std::move(source);
}

// Defined here because destroying the helper tables needs their complete types, which this file
// includes.
TtCst_Card::~TtCst_Card() = default;

const TableDef<R>& TtCst_Card::Definition()
{
    // sPsw stands apart from the record's columns, so a loaded record holds no hash and
    // UpdateRecord cannot overwrite it.
    static const TableDef<R> def = [] {
        TableDef<R> d("tCst_Card", {},
                      {
                          col("sCardNo", &R::sCardNo, NoFlags, nullptr, 20),
                          col("nCardType", &R::nCardType),
                          col("cCardCost", &R::cCardCost),
                          col("cInputCash", &R::cInputCash),
                          col("cFreeCost", &R::cFreeCost),
                          col("dtValidity", &R::dtValidity),
                          col("nICCard", &R::nICCard),
                          col("sCstNo", &R::sCstNo, NoFlags, nullptr, 20),
                          col("sCstName", &R::sCstName, NoFlags, nullptr, 50),
                          col("sTel", &R::sTel, NoFlags, nullptr, 20),
                          col("sIDCard", &R::sIDCard, NoFlags, nullptr, 20),
                          col("sShopNo", &R::sShopNo, NoFlags, nullptr, 4),
                          col("dtRegDate", &R::dtRegDate),
                          col("nValid", &R::nValid),
                          col("nUpLoad", &R::nUpLoad, UploadZeroOnUpdate, nullptr, 0, "0"),
                          col("cSumCost", &R::cSumCost),
                          col("cSumInput", &R::cSumInput),
                          col("nExchCount", &R::nExchCount),
                          col("cCashValue", &R::cCashValue),
                          col("cInputValue", &R::cInputValue),
                          col("nValue", &R::nValue),
                      },
                      {"sCardNo"}, {}, {},
                      // The card password as a salted hash; never selected.
                      {Column{"sPsw", ColType::Text, 0, NoFlags, {}, {}}});
        d.schema.indexes << QStringLiteral("sCstNo"); // a customer's cards
        // A customer's valid cards with their number and type, from the index
        // alone (the birthday lists join every listed customer to them).
        d.schema.indexes << QStringLiteral("sCstNo,nValid,nCardType,sCardNo");
        // Members are looked up by any part of the card number, name or telephone.
        d.schema.searchColumns << QStringLiteral("sCardNo") << QStringLiteral("sCstName") << QStringLiteral("sTel");
        return d;
    }();
    return def;
}

void TtCst_Card::SetCardKeyPrefix(const QString& cardCode, const QString& m1KeySuffix)
{
    // Both values come from the same card code and have to change together: code AB with suffix 12
    // gives AB12 as M1Key.
    CardCode = cardCode;
    M1Key = cardCode + m1KeySuffix;
}

void TtCst_Card::SetShop(const QString& shopNo, int posNo)
{
    ShopNo = shopNo;
    PosNo = posNo;
}

bool TtCst_Card::InsertRecord(const R& r, const QString& password)
{
    if (r.sCardNo.isEmpty())
        return false;
    // Hashing comes before the write, so when it fails no card is stored without a password.
    const QString hash = secret::HashPassword(password);
    if (hash.isEmpty())
        return refuseWrite(Connection, QStringLiteral("密码加密失败"));
    // The record has no field for the hash, so it is added to the parameters by hand, and the
    // statement below names the extra column to match.
    db::Params params = bindRecord(r, true);
    params.push_back({"sPsw", hash});
    static const QString sql = Def().schema.insertText({QStringLiteral("sPsw")});
    return write([&] { Connection.exec(sql, params); });
}

bool TtCst_Card::UpdateRecord(const R& r, const db::Where& where)
{
    // An empty number is refused here without a message; the caller only sees false.
    if (r.sCardNo.isEmpty())
        return false;
    return TableFrame::UpdateRecord(r, where);
}

bool TtCst_Card::UpdatePassword(const QString& cardNo, const QString& password)
{
    const QString hash = secret::HashPassword(password);
    if (hash.isEmpty())
        return refuseWrite(Connection, QStringLiteral("密码加密失败"));
    // This SQL does not pass through UpdateRecord and its UploadZeroOnUpdate column, so it must
    // set nUpLoad to 0 itself. SetCardValid does the same.
    return write([&] {
        Connection.exec(QStringLiteral("Update tCst_Card Set sPsw=:sPsw,nUpLoad=0 where sCardNo=:sCardNo"),
                        {{"sPsw", hash}, {"sCardNo", cardNo}});
    });
}

bool TtCst_Card::SetCardValid(const QString& cardNo, int state)
{
    return write([&] {
        Connection.exec(QStringLiteral("Update tCst_Card Set nValid=:nValid,nUpLoad=0 where sCardNo=:sCardNo"),
                        {{"nValid", state}, {"sCardNo", cardNo}});
    });
}

// Compares the two balances, the change count, nValue and the validity. A new name, telephone or
// card type does not count as a change.
bool CardChangedSince(const R& seen, const R& now)
{
    return seen.cInputCash != now.cInputCash || seen.cFreeCost != now.cFreeCost ||
           seen.nExchCount != now.nExchCount || seen.nValue != now.nValue || seen.nValid != now.nValid;
}

// nICCard 1 and 2 are the chip media; other cards keep their count. LockForChange relies on it: a
// chip at 8 against a row at 7 is the newer one.
void RaiseChipCount(R& card)
{
    if (card.nICCard == 1 || card.nICCard == 2)
        card.nExchCount += 1;
}

namespace {
// Why a card that was valid when the window read it no longer is.
QString invalidText(const R& seen, int state)
{
    // -1 is a returned card. For any other state the text depends on what the window saw: if the
    // card was valid then, it has changed since; if not, it was already lost.
    if (state == -1)
        return CardReturnedText();
    return seen.nValid == 1 ? tables::CardChangedText() : CardLostText();
}
} // namespace

R TtCst_Card::LockForChange(const R& seen, bool* hasRow)
{
    // The row is locked before any check, so that it cannot change between the checks and the
    // caller's write. This needs an open transaction, as the lock ends with it.
    R row;
    const bool found = LockRecord(seen.sCardNo, row);
    if (hasRow)
        *hasRow = found;
    const bool onChip = seen.nICCard == 1 || seen.nICCard == 2;
    // Has to come first: a chip left ahead by a transaction that was rolled back would otherwise
    // pass for one written elsewhere and be accepted below.
    if (onChip)
        refuseRolledBackImage(seen, found ? &row : nullptr);
    if (!found) {
        // Read after the lock: a return that deleted the row wrote its
        // blacklist row in the same transaction.
        const int hang = TtCst_CardHanged(Connection).GetHangType(seen.sCardNo);
        if (hang == 1)
            throw ECardError(CardReturnedText());
        // A card without a chip carries no balance of its own, so without a row there is nothing
        // to work from.
        if (!onChip)
            throw ECardError(tables::CardChangedText());
        if (hang == 0 || seen.nValid != 1)
            throw ECardError(CardLostText());
        // A card this shop issued has its row here from its issue on: a chip
        // of it without one holds what no row accounts for (an issue rolled
        // back after its chip was written), never a card to take in.
        if (!ShopNo.isEmpty() && seen.sShopNo == ShopNo)
            throw ECardError(OwnCardWithoutRowText());
        // What remains is a valid chip card with no row here and no blacklist entry. The chip is
        // the only source, and hasRow tells the caller that there is no row to update.
        return seen;
    }
    refuseUnusable(seen, row);
    // A chip at 5 against a row at 6 missed a change, so its balances are out of date. Taking them
    // would undo that change.
    if (onChip && seen.nExchCount < row.nExchCount)
        throw ECardError(OldChipImageText());
    if (onChip && seen.nExchCount > row.nExchCount) {
        // The chip's values win, but the record state and validity come from the locked row, which
        // refuseUnusable has just found to be valid.
        R chip = seen; // written elsewhere since: the chip is the newer card
        chip.nRecState = row.nRecState;
        chip.nValid = row.nValid;
        return chip;
    }
    // Here the counts are equal or the card has no chip, so the row is what counts. Only what the
    // row cannot know is taken over from the reading.
    row.nICCard = seen.nICCard;   // the medium the card was read from
    row.bCompact = seen.bCompact; // in memory only
    row.sCardTypeName = seen.sCardTypeName;
    return row;
}

TtCst_Card::TTerminalCardRow TtCst_Card::LockForTerminal(const QString& cardNo)
{
    // Unlike LockForChange this does not throw for a card that may not be used: the reason goes
    // into refusal, and a lost card is reported with its date.
    TTerminalCardRow t;
    t.found = LockRecord(cardNo, t.row);
    const int state = t.found ? t.row.nValid : [&] {
        // Read after the lock: a return that deleted the row wrote its
        // blacklist row in the same transaction.
        switch (TtCst_CardHanged(Connection).GetHangType(cardNo)) {
        // Turns the blacklist type into the scale of nValid: type 1 becomes -1 (returned), type 0
        // stays 0 (lost), and a card not listed as either counts as 1.
        case 1: return -1;
        case 0: return 0;
        default: return 1;
        }
    }();
    if (state == -1) {
        t.refusal = CardReturnedText();
        return t;
    }
    if (t.found) {
        // No card was read here, so the row stands for both sides and its own nICCard tells
        // whether the card has a chip.
        try {
            RefuseForeignNumberCard(t.row, t.row);
        } catch (const ECardError& e) {
            t.refusal = e.text();
            return t;
        }
    }
    // A lost card is no refusal; the caller decides what to do with it. The earliest entry gives
    // the date, so a second report does not move it.
    if (state == 0) {
        t.lost = true;
        t.lostAt = db::Connection::readDateTime(
            Connection.scalar(QStringLiteral("select min(dtYmd) from tCst_CardHanged where sCardNo=:sCardNo and nType=0"),
                              {{"sCardNo", cardNo}}));
    }
    return t;
}

void TtCst_Card::refuseUnusable(const R& seen, const R& row) const
{
    // The checks run from the most specific reason to the most general, and the first that applies
    // is the one the clerk sees.
    RefuseForeignNumberCard(seen, row);
    // Two shops recorded the same count of it (a copied chip, or a forged
    // record): the centre's hot list, downloaded with the blacklist, holds
    // it until the chain's owner settles it.
    if (const QString hot = TtCst_CardHanged(Connection).HotListReason(row.sCardNo); !hot.isEmpty())
        throw ECardError(QStringLiteral("该卡在总部的热名单上，暂停使用，请联系总部：") + hot);
    if (row.nValid != 1)
        throw ECardError(invalidText(seen, row.nValid));
}

void TtCst_Card::refuseRolledBackImage(const R& seen, const R* row)
{
    TRolledBackChips& rolledBack = TRolledBackChips::Of(Connection);
    // Only a chip image noted as rolled back matters here; any other card goes on to the ordinary
    // checks.
    if (!rolledBack.Holds(seen))
        return;
    // A save since has caught the row up with that count: seen is no longer
    // ahead of anything the row holds.
    if (row && row->nExchCount >= seen.nExchCount) {
        // With the chip at 8 and the row at 8 or more the note is out of date. If it stayed, a
        // good card would be refused again.
        rolledBack.Forget(seen.sCardNo);
        return;
    }
    // Throws even when the chip was put back, because seen still holds the values of the undone
    // change and must not be used any further.
    throw ECardError(rolledBack.PutBack(seen.sCardNo) ? ChipPutBackText() : ChipNotPutBackText());
}

// Returns the issuing shop when a card without a chip is used in another one, otherwise an empty
// text. In shop 0001 such a card issued by 0002 gives 0002. If either shop number is unknown, the
// card is let through.
QString TtCst_Card::ForeignNumberCardShop(const R& seen, const R& row) const
{
    const bool onChip = seen.nICCard == 1 || seen.nICCard == 2;
    if (!onChip && !ShopNo.isEmpty() && !row.sShopNo.isEmpty() && row.sShopNo != ShopNo)
        return row.sShopNo;
    return {};
}

void TtCst_Card::RefuseForeignNumberCard(const R& seen, const R& row) const
{
    if (const QString shop = ForeignNumberCardShop(seen, row); !shop.isEmpty())
        throw ECardError(QStringLiteral("非芯片卡只能在发卡店使用（此卡由%1店发行）").arg(shop));
}

void TtCst_Card::LockCardsOfCustomer(const QString& customerNo)
{
    // The fixed order lets two transactions lock the same customer's cards without waiting on each
    // other in a circle. Only the locks are wanted, so the rows are ignored.
    Connection.selectForUpdate(QStringLiteral("select sCardNo from tCst_Card where sCstNo=:sCstNo order by sCardNo"),
                               {{"sCstNo", customerNo}}, [](const QSqlQuery&) {});
}

QString TtCst_Card::GetCardNoOfCustomer(const QString& customerNo)
{
    // With several cards the first in text order is taken, so 10 comes before 9.
    return db::Connection::readText(
        Connection.scalar(QStringLiteral("select sCardNo from tCst_Card where sCstNo=:sCstNo order by sCardNo"),
                          {{"sCstNo", customerNo}}));
}

bool TtCst_Card::findFirst(const QString& column, const QString& text, R& r)
{
    // The column name becomes part of the SQL, so it must be one of the schema's own; the typed
    // text travels as a parameter. Ordering by card number makes the same search give the same
    // card each time.
    const db::Where w = ContainsTextFirstRows(Connection, Def().schema, {column}, text);
    return ReadFirst(Def().schema.selectText() + QStringLiteral(" where ") + w.text +
                         QStringLiteral(" order by sCardNo"),
                     w.params, r);
}

bool TtCst_Card::FindByTel(const QString& text, R& r) { return findFirst(QStringLiteral("sTel"), text, r); }

bool TtCst_Card::FindByName(const QString& text, R& r) { return findFirst(QStringLiteral("sCstName"), text, r); }

bool TtCst_Card::IsOwnShopCard(const QString& shopNo)
{
    // The object's own shop needs no query. Beyond that any shop listed in tBas_ShopInfo counts as
    // own, so the test covers the whole chain.
    if (!ShopNo.isEmpty() && shopNo == ShopNo)
        return true;
    return Connection
        .scalar(QStringLiteral("select 1 from tBas_ShopInfo where sShopNo = :sShopNo"), {{"sShopNo", shopNo}})
        .isValid();
}

int TtCst_Card::ImportOldCard(R& r, bool layoutN)
{
    // Every return of -1 below leaves tx without a commit, so a customer or card type made on the
    // way is not kept without its card.
    db::Transaction tx(Connection); // joins the caller's transaction when one is open
    const QDateTime now = Clock::now();

    if (layoutN) {
        // If the card is already known, its customer is taken over, so that importing it a second
        // time does not create the customer again.
        const QVariant holder = Connection.scalar(QStringLiteral("Select sCstNo from tCst_Card where sCardNo=:sCardNo"),
                                                  {{"sCardNo", r.sCardNo}});
        if (holder.isValid())
            r.sCstNo = db::Connection::readText(holder);
    }

    // The customer's number before the card type's (the lock order of
    // counter/tables/RowLocks.h: customers, then max+1 numbers).
    if (r.sCstNo.isEmpty()) {
        TtCst_CustomerRec c;
        c.sNo = Customers->NextCustomerNo(ShopNo, now);
        c.sName = r.sCstName;
        c.nSex = 0;
        c.dtBirthDay = now;
        c.sIDCard = r.sIDCard;
        c.sTel1 = r.sTel;
        c.dtRegDate = r.dtRegDate;
        c.dtLastTime = now;
        c.nUpLoad = 0;
        c.nSmsMk = 0;
        if (!Customers->InsertRecord(c))
            return -1;
        // The caller's record gets the new number, which the card row inserted further down also
        // needs.
        r.sCstNo = c.sNo;
        if (layoutN)
            r.sCstName = c.sName;
    }

    if (layoutN) {
        // The old layout names the card type: use it, or make it.
        const QVariant type =
            Connection.scalar(QStringLiteral("Select nTypeNo from tCst_CardType where sTypeName=:sTypeName"),
                              {{"sTypeName", r.sCardTypeName}});
        if (type.isValid()) {
            r.nCardType = db::Connection::readInt(type);
        } else {
            TtCst_CardTypeRec t;
            // The new type has only a number and a name; its other fields keep their defaults.
            t.nTypeNo = CardTypes->NextIndexNo();
            t.sTypeName = r.sCardTypeName;
            if (!CardTypes->InsertRecord(t))
                return -1;
            r.nCardType = t.nTypeNo;
        }
    }

    // A card that already has a row gets neither a second row nor a second opening entry. The
    // result is still 0, and r has its customer and, in the old layout, its type filled in.
    if (!RecordExists(r.sCardNo)) {
        TtCst_CardExchangeRec e;
        e.sCardNo = r.sCardNo;
        e.nCardType = r.nCardType;
        e.cCashPay = r.cInputCash;
        e.nInputType = 0;
        e.cFreeCost = r.cFreeCost;
        e.dtYmd = now;
        e.nFlag = 99;
        // The balance after the opening row: what the card holds.
        e.cLeftAmt = r.cInputCash + r.cFreeCost;
        e.sExchID = Exchanges->NextExchID(ShopNo, now);
        e.sNewShopNo = r.sShopNo;
        e.sShopNo = r.sShopNo;
        e.nPos = PosNo;
        e.nUpLoad = 0;
        // Cash of 100 and a free amount of 20 make 120, both here and in cLeftAmt, since nothing
        // came before the opening row.
        e.cCardAmt = r.cInputCash + r.cFreeCost;
        if (!Exchanges->InsertRecord(e))
            return -1;
        if (!InsertRecord(r))
            return -1;
    }
    return tx.commit() ? 0 : -1;
}

// ---------------------------------------------------------------------------
// The card itself

void TtCst_Card::SetCardDevice(TCardDevice* device) { installedDevice = device; }
TCardDevice* TtCst_Card::CardDevice() { return installedDevice; }
TCardDevice* TtCst_Card::CardDeviceOrSay() { return device(); }

bool TtCst_Card::IsIcCardPresent(int port, int speed)
{
    // Has its own message because this is the first contact with the reader; the other calls use
    // the default text.
    TCardDevice* d = device("初始化IC卡读写设备失败！");
    return d && d->IsIcCardPresent(*this, port, speed);
}

int TtCst_Card::ReadCard(int port, int speed, R& r)
{
    TCardDevice* d = device();
    // Clearing the number keeps a caller from taking the card of an earlier reading for this one.
    if (!d) {
        r.sCardNo.clear();
        return 0;
    }
    const int result = d->ReadCard(*this, port, speed, r);
    // 5 is the result of a successful reading. Only then is the card compared with the rolled-back
    // chips, and the function passed along lets that check read the chip once more by the same
    // route.
    if (result == 5)
        TRolledBackChips::AfterRead(Connection, r, [&](R& again) { return d->ReadCard(*this, port, speed, again) == 5; });
    return result;
}

int TtCst_Card::WriteCard(int port, int speed, const R& r)
{
    TCardDevice* d = device();
    // 0 also stands for a missing device, about which the clerk has already been told.
    return d ? d->WriteCard(*this, port, speed, r) : 0;
}

bool TtCst_Card::ClearCard(int port, int speed)
{
    TCardDevice* d = device();
    return d && d->ClearCard(*this, port, speed);
}

int TtCst_Card::ConvertOldCard(int port, int speed, R& r)
{
    if (TCardDevice* d = device())
        return d->ConvertOldCard(*this, port, speed, r);
    // As in ReadCard, no old number may stay behind when nothing was read.
    r.sCardNo.clear();
    return 0;
}

bool TtCst_Card::WriteOperatorCard(int machine, int port, const QByteArray& block1, const QByteArray& block2)
{
    TCardDevice* d = device();
    return d && d->WriteOperatorCard(*this, machine, port, block1, block2);
}

bool TtCst_Card::m1Blank(int machine, int port)
{
    TCardDevice* d = device();
    return d && d->IsBlankM1Card(*this, machine, port);
}

bool TtCst_Card::m1Clear(int machine, int port)
{
    TCardDevice* d = device();
    return d && d->ClearM1Card(*this, machine, port);
}

int TtCst_Card::m1Read(int machine, int port, R& r)
{
    TCardDevice* d = device();
    // Without a device the result is 0 and, unlike in ReadCard, r keeps its contents, so the
    // caller must look at the result first.
    const int result = d ? d->ReadM1Card(*this, machine, port, r) : 0;
    if (result == 5)
        TRolledBackChips::AfterRead(Connection, r,
                                    [&](R& again) { return d->ReadM1Card(*this, machine, port, again) == 5; });
    return result;
}

int TtCst_Card::m1Write(int machine, int port, R& r)
{
    TCardDevice* d = device();
    // r is not const here, unlike in WriteCard, so the device may change the caller's record.
    return d ? d->WriteM1Card(*this, machine, port, r) : 0;
}

bool TtCst_Card::WriteGarmentTag(int machine, int port, const QString& tagNo)
{
    TCardDevice* d = device();
    return d && d->WriteGarmentTag(*this, machine, port, tagNo);
}

void TtCst_Card::ReadGarmentTag(int machine, int port, QString& tagNo)
{
    // Without a device this stays silent and leaves tagNo as it was, so a caller has to clear it
    // beforehand to notice that nothing was read.
    if (installedDevice)
        installedDevice->ReadGarmentTag(*this, machine, port, tagNo);
}

} // namespace counter
