#pragma once
// Whether a garment a list showed is still where the list found it, read
// inside the saving transaction: another counter may have sent, hung, moved
// or handed it out, or voided its order, since the list was loaded.

#include <QString>

namespace db {
class Connection;
}
namespace counter {
struct TtSal_ClothesRec;
}

namespace flow {

// Reads the garment's flags (and, with withPlace, its place and hook) as
// stored, locking its row until the transaction ends; empty when they match
// the listed record and its order is not void, else the clerk's text. A
// failing query reaches the caller.
QString ChangedSinceListed(db::Connection& c, const counter::TtSal_ClothesRec& listed, bool withPlace);

} // namespace flow
