#pragma once
// The discount of each card type for each service: the percentage of the
// price a card of the type pays (100 = full price).
//
// A rate stored as 0 means "no rate set" wherever it is read: it reads as
// 100, as a missing row does, so no line becomes free by accident.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_CardRateRec {
    int nCardType = 0;
    QString sTypeName; // joined from tCst_CardType
    QString sServiceNo;
    QString sServiceName; // joined from tBas_Service
    double fRate = 100;
};

class TtCst_CardRate : public tables::TableFrame<TtCst_CardRateRec> {
public:
    explicit TtCst_CardRate(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_CardRateRec>& Definition();

    using TableFrame::InsertRecord;
    using TableFrame::UpdateRecord; // the caller keys the row

    // all: every discounted rate (below 100, not 0) of every card type, by card type.
    // Otherwise: every service, each with the given type's rate, the record's
    // nCardType being the given type. A rate of 0 or none is held as 100.
    void LoadRates(int cardType, bool all);
    bool RecordExists(int cardType, const QString& serviceNo);
    // The rate for a card type and service, and the type's date rule
    // (tCst_CardType.nDateType) in dateRule; 100 and 0 when there is no row,
    // 100 when the stored rate is 0.
    double GetRate(int cardType, const QString& serviceNo, int& dateRule);

protected:
    const tables::TableDef<TtCst_CardRateRec>& Def() const override { return Definition(); }
};

} // namespace counter
