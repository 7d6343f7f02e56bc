#pragma once
// What the attribute pickers and the small entry dialogs of receiving compute
// from the clerk's choices, kept apart from the widgets: the number typed into
// a picker's number box, the check lists' captions and result text, the flaw
// text with its areas, the area captions of a garment kind, and the bounded
// price entry.

#include "platform/types/Currency.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace counter {
struct TtBas_ClothesRec;
}

namespace pickers {

// The code lists the pickers read (tBas_Dataset.sType).
QString ColorList();   // "颜色"
QString BrandList();   // "品牌"
QString FlawList();    // "瑕疵"
QString EffectList();  // "洗后效果"
QString AdjunctList(); // "附件"
QString RequestList(); // "客户要求"

// A number typed into a picker's number box and Enter.
enum class EntryNumberStatus {
    Empty,      // nothing typed and the picker ignores that
    NotInteger, // "编号输入错误"
    NotFound,   // "编号不存在"
    Found,
};
struct EntryNumberResult {
    EntryNumberStatus status = EntryNumberStatus::Empty;
    int index = -1; // position of the entry in the picker's list when found
};
// indexOf gives the position of the entry with that number in the picker's
// list, -1 when the list has none. An empty box is Empty unless emptyIsError,
// in which case it counts as no integer.
EntryNumberResult LookupEntryNumber(const QString& text, bool emptyIsError, const std::function<int(int id)>& indexOf);
// The message of a refusal; empty for Empty and Found.
QString EntryNumberMessage(EntryNumberStatus status);

// A check-list item's caption: number, "-", name.
QString CheckListCaption(int id, const QString& name);
// The check-list pickers' result: every checked name, in list order, each
// followed by one blank. names and checked run in parallel.
QString CheckedNamesText(const QStringList& names, const std::vector<bool>& checked);

// The flaw text: area, blank, flaw, ";", flaw, ";", area, blank, flaw, ";" and
// so on. Two areas in a row are not allowed: the second is ignored. The
// clerk may also type into the text; each call appends to the text as it
// stands.
class TFlawText {
public:
    // The text with the area's caption and a blank appended, or the text
    // unchanged when the last thing appended was an area.
    QString AddArea(const QString& text, const QString& area);
    // The text with the flaw's name and ";" appended; an area may follow.
    QString AddFlaw(const QString& text, const QString& flaw);
    bool AreaLast() const { return areaLast_; }

private:
    bool areaLast_ = false;
};

constexpr int AreaCount = 13;
struct TAreaCaptions {
    std::array<QString, AreaCount> front; // F1..F13
    std::array<QString, AreaCount> back;  // B1..B13
};
// The area buttons' captions: the kind's Area1f..Area13f and Area1b..Area13b;
// "F1".."F13" and "B1".."B13" for a kind that has no row (nullptr) and for
// each area the kind leaves unnamed.
TAreaCaptions AreaCaptions(const counter::TtBas_ClothesRec* kind);

// The price dialog's check of the typed text against the allowed range, in
// this order: a currency value, not below the bottom price, not above the top
// price, not 0. A top price of 0 therefore refuses every price above 0.
// Whatever the price row allows, a typed price stays at or below
// MaxTypedPrice, so that no line or total can leave the currency's range.
inline constexpr int MaxTypedPrice = 100000;
struct PriceEntry {
    bool ok = false;
    Currency price;  // when ok
    QString message; // when not: "价格输入错误", "不能低于最低价格", "不能高于最高价格",
                     // "价格不能为0", "价格不能大于100000"
};
PriceEntry CheckEnteredPrice(const QString& text, Currency bottom, Currency top);
// The allowed range as shown: bottom, "至", top, two decimals each.
QString PriceRangeText(Currency bottom, Currency top);

} // namespace pickers
