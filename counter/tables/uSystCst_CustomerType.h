#pragma once
// Customer types, kept by the back office and taken over from the centre.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_CustomerTypeRec {
    QString sTypeNo; // the key
    QString sTypeName;
};

class TtCst_CustomerType : public tables::TableFrame<TtCst_CustomerTypeRec> {
public:
    explicit TtCst_CustomerType(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_CustomerTypeRec>& Definition();

protected:
    const tables::TableDef<TtCst_CustomerTypeRec>& Def() const override { return Definition(); }
};

} // namespace counter
