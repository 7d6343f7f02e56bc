#pragma once
// Exchange class of tCst_Card: member cards.
// The points (nValue) stay at the centre: the exchange never carries them.

#include "counter/tables/uSystCst_Card.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtCst_CardRec : counter::TtCst_CardRec {
    QString sPsw; // the password hash, which the shop's record never carries
};

class TtCst_Card : public UploadFrame<TtCst_CardRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_CardRec>& Definition();

    // The centre's nExchCount of the card, -1 when it has no such card. The
    // card stands in place of the existence test.
    int GetExchCount(const QString& sCardNo) { return exchCount(*Connection, sCardNo); }
    int GetExchCountRemote(const QString& sCardNo, db::Connection& server) { return exchCount(server, sCardNo); }
    // Sets the card's validity on Connection; nUpLoad stays, so the change is
    // not sent back to the centre. A card that is not there changes nothing.
    bool SetValid(const QString& sCardNo, int value);

protected:
    const ExchangeDef<TtCst_CardRec>& Def() const override { return Definition(); }

private:
    using UploadFrame::RecordExists;
    using UploadFrame::RecordExistsRemote;
    int exchCount(db::Connection& c, const QString& sCardNo);
};

} // namespace exchange
