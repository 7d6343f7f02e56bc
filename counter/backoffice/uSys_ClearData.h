#pragma once
// Data clearing: deletes old business data, member data and card
// transactions by date range. What it deletes is here without widgets; the
// form asks first and runs the chosen groups away from the window's thread.
// Whatever the range, a row the upload has not yet sent to the centre stays,
// and so does a document while one of its rows has not been sent.

#include "counter/core/uBase.h"
#include "platform/types/Currency.h"

#include <QDateTime>

#include <functional>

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

// Told the orders cleared so far and the number there were to clear.
using TClearProgress = std::function<void(int done, int total)>;

// The orders of the range that may go: closed, every garment taken back, no
// hook holding them and no payment dated outside the range.
int CountClearableOrders(db::Connection& c, const TClearRange& range);

// Business data: the orders that may go, in batches of whole orders each in
// its own transaction (a failure keeps every order whole), then the rows
// dated on their own. Throws db::Error at the first failure.
void ClearBusinessData(db::Connection& c, const TClearRange& range, const TClearProgress& progress = {},
                       int batch = 200);

// The cards the member data of the range reaches that still hold customers'
// money (principal and bonus): the cards of the range and the cards of its
// members, and the money on them.
struct TCardsWithMoney {
    int cards = 0;
    Currency amount;
};
TCardsWithMoney CountCardsWithMoney(db::Connection& c, const TClearRange& range);
// "N张卡仍有余额 X元"
QString CardsWithMoneyText(const TCardsWithMoney& m);

// Each runs its statements in order on c, throwing db::Error at the first
// failure. Tables the database does not have yet are passed over. A card
// that holds money, and a member who holds such a card, stay unless
// withMoney; the journal of a card that keeps its row stays whole.
void ClearMemberData(db::Connection& c, const TClearRange& range, bool withMoney = false);
void ClearCardTransactions(db::Connection& c, const TClearRange& range);

// The chosen groups: business data in batches of whole orders, member data
// and card transactions together in one transaction. Empty when done, else
// the failed group's message followed by the database's text.
QString RunDataClearing(db::Connection& c, const TClearRange& range, bool sale, bool member, bool exchange,
                        const TClearProgress& progress = {}, bool cardsWithMoney = false);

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
};
