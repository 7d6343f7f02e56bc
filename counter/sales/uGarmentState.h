#pragma once
// Whether the garments a list showed are still where the list found them,
// read inside the saving transaction: another counter may have sent, hung,
// moved, re-washed or handed them out, or voided their order, since the list
// was loaded.

#include <QString>
#include <vector>

namespace db {
class Connection;
}
namespace counter {
struct TtSal_ClothesRec;
}

namespace flow {

// What the clerk reads when a garment changed since the list showed it.
QString GarmentChangedText(const QString& seqNo);

// Locks the listed garments' order headers (in order-number order), then
// the garments (in order and tag order), until the transaction ends: the
// one lock order of counter/tables/RowLocks.h, which closing an order and
// re-washing take too. Then compares each garment's flags (and, with
// withPlace, its place and hook) as stored with its listed record. Empty
// when all match and no order is void, else the clerk's text for the first
// listed garment that changed. A failing query reaches the caller.
QString ChangedSinceListed(db::Connection& c, const std::vector<const counter::TtSal_ClothesRec*>& listed,
                           bool withPlace);

} // namespace flow
