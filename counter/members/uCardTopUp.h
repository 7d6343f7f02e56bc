#pragma once
// The writing actions of the top-up form without its widgets: a top-up of a
// card and a change of its member. Each is one transaction on the shop
// connection; the chip is written after the database work and before the
// commit, and its previous image is written back when the commit then fails.

#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/types/Currency.h"

#include <QDate>

class TdmDatabase;

struct TCardTopUpInput {
    counter::TtCst_CardRec card; // as read again just before; the top-up is applied to it
    Currency deposit, gift;
    Currency cashPart, creditPart; // of the deposit, from the payment dialog
    QDate newEnd;                  // the picker's date, for a card that has an end
    int newType = 0;               // the chosen new card type; 0 keeps the card's
};

class TCardTopUp {
public:
    TCardTopUp(TdmDatabase& dm, counter::TtCst_Card& cards);

    // Adds the top-up to the card row as read again under its lock (inserted
    // for a chip card this shop has no row of; in.card is the card as the
    // window read it, and the chip's image put back on failure), and writes
    // the member's last visit (or a member row the card names but the shop
    // lacks), the journal row, the cash part into the drawer and the chip.
    // False after "充值失败" (and what happened to the chip). On success
    // in.card and Journal hold what was written.
    bool TopUp(TCardTopUpInput& in);
    counter::TtCst_CardExchangeRec Journal;

    // Writes the member, and the card's new name and telephone (taken from
    // card) onto the card row as read again under its lock and onto the chip.
    // before: the card as read just before (the chip's image, put back when
    // the action fails after writing it). False after the failure's text.
    bool UpdateMember(const counter::TtCst_CustomerRec& member, const counter::TtCst_CardRec& before,
                      const counter::TtCst_CardRec& card);

private:
    TdmDatabase& dm_;
    counter::TtCst_Card& cards_;
};
