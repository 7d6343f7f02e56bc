/*
 * Keeps one order in memory as parallel containers: index i is the same garment in lines_,
 * clothes_, extras_ and keys_, and Count() is taken from lines_ alone. Photos are tied to a
 * garment by its key, not its index, so they stay attached when an earlier garment is removed.
 * Append and Remove touch all the indexed containers together. SplitByQuantity builds its copies
 * with recpricing and adds them through Append.
 */
#include "counter/sales/uRecOrder.h"

#include "counter/sales/uRecPricing.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"

TRecOrder::TRecOrder(db::Connection& c)
    : lines_(std::make_unique<counter::TtSal_RecDetl>(c)), clothes_(std::make_unique<counter::TtSal_Clothes>(c))
{
}

TRecOrder::~TRecOrder() = default;

int TRecOrder::Count() const { return lines_->Count(); }

counter::TtSal_RecDetlRec& TRecOrder::Line(int i) { return lines_->Record(i); }

counter::TtSal_ClothesRec& TRecOrder::Garment(int i) { return clothes_->Record(i); }

counter::TtBas_ServicePlus& TRecOrder::GarmentExtras(int i) { return *extras_.at(size_t(i)); }

int TRecOrder::GarmentKey(int i) const { return keys_.at(size_t(i)); }

int TRecOrder::IndexOfGarmentKey(int key) const
{
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key)
            return int(i);
    return -1;
}

void TRecOrder::Append(const counter::TtSal_RecDetlRec& line, const counter::TtSal_ClothesRec& garment,
                       std::unique_ptr<counter::TtBas_ServicePlus> extras)
{
    lines_->Records.push_back(std::make_unique<counter::TtSal_RecDetlRec>(line));
    clothes_->Records.push_back(std::make_unique<counter::TtSal_ClothesRec>(garment));
    extras_.push_back(std::move(extras));
    // The counter only goes up, and Clear leaves it alone, so a key from a removed garment can't
    // match a later one.
    keys_.push_back(++lastKey_);
}

void TRecOrder::Remove(int i)
{
    if (i < 0 || i >= Count())
        return;
    const auto at = size_t(i);
    // Must run before keys_ is erased, since the garment's photos are found by that key.
    clothesphotos::RemoveGarmentPhotos(photos_, keys_[at]);
    lines_->Records.erase(lines_->Records.begin() + i);
    clothes_->Records.erase(clothes_->Records.begin() + i);
    extras_.erase(extras_.begin() + i);
    keys_.erase(keys_.begin() + i);
    // CurrentRecord may point at the record just freed.
    lines_->CurrentRecord = nullptr;
    clothes_->CurrentRecord = nullptr;
}

void TRecOrder::Clear()
{
    lines_->ClearRecords();
    clothes_->ClearRecords();
    extras_.clear();
    photos_.clear();
    keys_.clear();
}

int TRecOrder::SplitByQuantity(int index, double typedQuantity, const TagSource& tags, const ExtrasSource& newExtras,
                               const QDateTime& now)
{
    if (index < 0 || index >= Count())
        return 0;
    const int further = recpricing::SplitCount(typedQuantity);
    int added = 0;
    for (int k = 0; k < further; ++k) {
        // The next free position is asked for afresh on each pass, as Append has moved Count().
        const std::optional<QString> tag = tags(Count());
        if (!tag)
            break;
        const counter::TtSal_RecDetlRec line = recpricing::SplitLine(Line(index), *tag);
        const counter::TtSal_ClothesRec garment = recpricing::SplitGarment(Garment(index), *tag, now);
        std::unique_ptr<counter::TtBas_ServicePlus> extras = newExtras();
        recpricing::CopyExtraQuantities(GarmentExtras(index), *extras);
        Append(line, garment, std::move(extras));
        ++added;
    }
    // Runs even when no tag was given. A typed 3 adds two copies, and this line is the third
    // garment.
    Line(index).nClothesQty = 1;
    return added;
}

Currency TRecOrder::SumGarmentAmount() const { return recpricing::SumGarmentAmount(*lines_); }

Currency TRecOrder::SumExtraCost() const { return recpricing::SumExtraCost(*lines_); }

QString TRecOrder::TotalsText() const { return recpricing::TotalsText(Count(), SumGarmentAmount(), SumExtraCost()); }
