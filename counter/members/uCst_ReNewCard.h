#pragma once
// Re-issue of a lost member card: the old card's balance moves to a new card
// with a new number, the old row is emptied and stays invalid, the new row
// takes over everything else; one transaction on the shop connection, the
// new card's chip written last before the commit.

#include "counter/members/uCardLookupForm.h"

#include <memory>

class QLineEdit;
class QPushButton;

class TdmDatabase;

namespace counter {

// A re-issue as the form hands it over: the lost card as the form showed it
// and as looked up again at 补卡 (on the shop, or on the centre when it is
// connected), the new number, the fee taken and the password hash that moves
// with the card. principal and bonus: what was moved, once done.
struct TReissue {
    TtCst_CardRec shown, fresh;
    bool fromShop = true;
    QString newNo;
    Currency fee;
    QVariant passwordHash;
    Currency principal, bonus;
};

// Why the card cannot be re-issued at this shop (cards: this shop's card
// object), empty when it can: a card without a chip only its issuing shop
// re-issues, since the new card would carry that shop's number, which no
// other shop's till takes.
QString ReissueRefusal(const TtCst_Card& cards, const TtCst_CardRec& old);

// The re-issue's writes in one transaction on the shop connection, the new
// card's chip written last: the old card's row read under its lock moves
// what it holds (a card read from the centre, what the centre held at 补卡)
// onto the new card, and is refused with the card-changed text when that is
// no longer what the form showed or the card was re-issued meanwhile. False
// after the failure's message.
bool ReissueCard(TdmDatabase& dm, TtCst_Card& cards, TReissue& r);

class TfrmCst_ReNewCard : public TfrmCardLookup {
    Q_OBJECT
public:
    TfrmCst_ReNewCard(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_ReNewCard() override;

    QString OldCardNo; // set by the caller before the form is shown

    QLineEdit *edtNewCard, *edtCost;
    QPushButton *btnHanged, *btnClose;

    const TtCst_CardRec& OldCard() const { return old_; }

public slots:
    void LoadOldCard();
    void btnHangedClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Where the old card, the re-issue log and the new number are looked up:
    // the centre when it is connected, else the shop.
    db::Connection& lookupConnection();
    bool loadOld(TtCst_CardRec& r);
    bool reissued(const QString& cardNo);
    bool cardExists(const QString& cardNo);
    // fresh: the old card as looked up at 补卡; the balance moved is the one
    // its row holds under the lock, and it must still be what the form shows.
    void reissue(const TtCst_CardRec& fresh, const QString& newNo, const Currency& fee);
    void PrintReissueVoucher(const Currency& principal, const Currency& bonus);

    TtCst_CardRec old_;
    bool shown_ = false;
};

} // namespace counter
