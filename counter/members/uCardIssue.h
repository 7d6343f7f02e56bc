#pragma once
// The money actions of the issue form without its widgets: issuing a new
// card to a new member, and clearing a card. Each is one transaction on the
// shop connection; the chip is written after the database work and before
// the commit, and put back as it was when the commit then fails.

#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/types/Currency.h"

class TdmDatabase;
namespace counter {
struct TtCst_CardExchangeRec;
}
namespace cardchip {
struct TTransactionResult;
}

// The failure's head text, its cause ("：" and the failure's text, when it
// has one), then what became of the chip, when it had been written before
// the transaction failed.
QString WithChipNote(const QString& head, const cardchip::TTransactionResult& r);

// The journal row of money put on a card (flag 0 an issue, 1 a top-up) by
// this operator at this POS: deposit, gift, the balance after, and the cash
// and bank-card parts of the deposit (both 0 without a deposit). The number
// is left to the writer, inside its transaction.
counter::TtCst_CardExchangeRec MoneyInRow(const TdmDatabase& dm, const counter::TtCst_CardRec& card, int flag,
                                          Currency deposit, Currency gift, Currency cash, Currency credit,
                                          const QDateTime& now);

struct TCardIssueInput {
    counter::TtCst_CustomerRec customer; // the boxes; the number is taken by the issue
    counter::TtCst_CardRec card;         // sCardNo, nCardType, nICCard, dtValidity and the holder's boxes
    QString password;
    Currency fee, deposit, gift;
    Currency cashPart, creditPart; // of the deposit, from the payment dialog
};

class TCardIssue {
public:
    TCardIssue(TdmDatabase& dm, counter::TtCst_Card& cards);

    // Writes the member, the card, its opening journal row, the drawer's cash
    // (fee + deposit, when above 0) and the chip of the card's medium, in one
    // transaction. False after "发卡失败" (and what happened to the chip);
    // a card number longer than the chip holds is refused first.
    // On success in holds the rows written (numbers and moments).
    bool Issue(TCardIssueInput& in);

    // Logs the card's balance in tCst_ClearCard and erases its chip (medium 1
    // or 2; a number-only card only gets the log row), in one transaction.
    // False after "清卡失败".
    bool Clear(const counter::TtCst_CardRec& card);

private:
    TdmDatabase& dm_;
    counter::TtCst_Card& cards_;
};
