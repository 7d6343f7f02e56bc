#pragma once
// Provisional garment tag numbers of an order being received, and the checks
// a tag number typed by hand must pass. No widgets: the receiving window
// loads the numbering row and this POS's tag ranges and calls these.

#include <QString>

#include <functional>
#include <vector>

namespace counter {
struct TtSys_DocSetRec;
struct TtBas_BarcodeSetRec;
class TtSal_Clothes;
} // namespace counter

namespace tagnumbers {

// The provisional tag number of the garment at position n (from 0) of the
// order, by the numbering row (nullptr: none, and the number is empty):
// - tag ranges (nClotherType not 0): sClothesPrefix and nStartNo + n with at
//   least nClothesSuff digits, from the last of `ranges` (in nSeqNo order)
//   that reaches that far; each such range is marked used; empty when none
//   reaches;
// - nType1 not 0: "<order>-<n+1>-<n+1 as three digits>";
// - else "<order>-<n+1 as three digits>".
QString MakeTagNumber(const counter::TtSys_DocSetRec* docSet, std::vector<counter::TtBas_BarcodeSetRec>& ranges,
                      const QString& provisionalDocNo, int n);

// The number `make` gives for position n, or for the next position whose
// number no garment of the order carries yet: after a garment was deleted
// the position count falls back onto numbers still in use. An empty number
// is returned as it is.
QString FreeTagNumber(int n, const std::function<QString(int)>& make, const counter::TtSal_Clothes& order);

// Why a typed tag number may not be used, or empty when it may:
// "该条码对应的衣物未取走" when a garment not yet handed out carries it,
// "该条码已被占用" when a garment of this order carries it.
QString TypedTagRefusal(const QString& tag, bool untakenGarmentExists, const counter::TtSal_Clothes& order);

} // namespace tagnumbers
