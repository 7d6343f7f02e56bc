#pragma once
// Data clearing: deletes old business data, member data and card
// transactions by date range. What it deletes is here without widgets; the
// form asks first and runs the chosen groups away from the window's thread,
// then says how much it cleared and what it kept and why.
//
// What the shop still holds stays whatever its date: an order not closed or
// with a garment not taken back or still on a hook, an order paid outside the
// range, a card that holds money, a chip card whose chip was not read empty
// (its money is on the chip, which may be ahead of its row), a member with a
// card that stays, the journal of a card that keeps its row. At a shop that
// sends its data to a centre a row the centre has not received stays too,
// and so does a document while one of its rows has not been sent; a shop
// without a centre has nothing waiting to be sent.
//
// Every statement reads or deletes a bounded part of the range (orders and
// card transactions go in batches, each in its own short transaction), so no
// statement nears the link's time limit however big the shop is, and the
// other counters wait at most for one batch.

#include "counter/core/uBase.h"
#include "platform/types/Currency.h"

#include <QDateTime>

#include <functional>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace db {
class Connection;
}

// The range of the date conditions: from the start day (inclusive) to the end
// of the end day; an unset bound (invalid date) leaves that side open.
struct TClearRange {
    QDate start;
    QDate end;
};

// What a clearing is asked to do.
struct TClearChoice {
    TClearRange range;
    bool sale = false;     // "营业数据"
    bool member = false;   // "会员资料"
    bool exchange = false; // "会员卡交易记录"
    // Cards without a chip that hold money go too, with their members.
    bool cardsWithMoney = false;
    // The shop sends its data to a centre (ShopSendsToCentre): what the
    // centre has not received stays.
    bool keepUnsent = true;
};

// Rows of one kind, cleared, or kept for one reason (why).
struct TClearLine {
    QString what;
    int rows = 0;
    QString why;
};

// What a clearing did, as far as it got.
struct TClearReport {
    QString failed; // the failed group's message and the database's text; empty when done
    bool drawersZeroed = false;
    std::vector<TClearLine> cleared;
    std::vector<TClearLine> kept;
    // The rows of what kept for why (any reason when why is empty).
    int Cleared(const QString& what) const;
    int Kept(const QString& what, const QString& why = {}) const;
    // "已清空：…" and "保留：…" line by line; kinds without rows are left out.
    QString Text() const;
};

// Told the rows looked at so far (orders, then card transactions) and the
// number there are in the range.
using TClearProgress = std::function<void(int done, int total)>;

// The shop sends its data to a centre: this counter's settings (poscfg.ini)
// or the upload program's in the same folder (config.ini) name one, or a row
// of the shop was ever received by one. folder: the program folder.
bool ShopSendsToCentre(db::Connection& c, const QString& folder);

// The chosen groups in the fixed order: business data (orders in batches of
// whole orders, then the rows dated on their own, the drawers zeroed), member
// data (one transaction), card transactions (in batches). Each batch is a
// transaction of its own: a failure keeps every order whole, and the report
// says what was done before it. batch: the orders or card transactions of
// one batch.
TClearReport RunDataClearing(db::Connection& c, const TClearChoice& choice, const TClearProgress& progress = {},
                             int batch = 500);

// The cards of the range that the member data keeps for what they hold:
// cards without a chip that hold money (principal and bonus) and their sum,
// which the operator may let go, and chip cards in use, which always stay.
struct TCardsWithMoney {
    int cards = 0;
    Currency amount;
    int chipCards = 0;
};
TCardsWithMoney CountCardsWithMoney(db::Connection& c, const TClearRange& range);
// "N张卡仍有余额 X元"
QString CardsWithMoneyText(const TCardsWithMoney& m);
// Why a chip card stays: "芯片卡（卡内余额未经读卡确认）".
QString ChipCardKeptText();

class TfrmSys_ClearData : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSys_ClearData(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    QCheckBox* chkStart = nullptr; // the date pickers' check boxes
    QDateEdit* dtpStart = nullptr;
    QCheckBox* chkEnd = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QCheckBox* chkSale = nullptr;
    QCheckBox* chkCard = nullptr;
    QCheckBox* chkExchange = nullptr;
    // Whether what the centre has not received stays, and why.
    QLabel* lblCentre = nullptr;
    // What the member data of the range would take of customers' money, and
    // the tick that lets it go too (never ticked by itself).
    QLabel* lblCardMoney = nullptr;
    QCheckBox* chkCardMoney = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;

    TClearRange Range() const;

public slots:
    void btnOKClick();

private:
    // Counts the cards with money of the range again and shows them; the
    // tick is taken back, since it was given for another count.
    void showCardsWithMoney();

    bool keepUnsent_ = true;
};
