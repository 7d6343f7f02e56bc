#pragma once
// The order a receiving window holds in memory: three lists with one element
// per garment at the same index (the order lines, the garments, each
// garment's extras) and the garments' photos waiting for the save. Every
// operation that adds, removes or clears garments keeps the lists in step.

#include "counter/devices/uClothesPhotos.h"
#include "platform/types/Currency.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Connection;
}
namespace counter {
struct TtSal_RecDetlRec;
struct TtSal_ClothesRec;
class TtSal_RecDetl;
class TtSal_Clothes;
class TtBas_ServicePlus;
} // namespace counter

class TRecOrder {
public:
    // The list objects live on the connection the payment saves through.
    explicit TRecOrder(db::Connection& c);
    ~TRecOrder();
    TRecOrder(const TRecOrder&) = delete;
    TRecOrder& operator=(const TRecOrder&) = delete;

    counter::TtSal_RecDetl& Lines() { return *lines_; }
    counter::TtSal_Clothes& Clothes() { return *clothes_; }
    const counter::TtSal_RecDetl& Lines() const { return *lines_; }
    const counter::TtSal_Clothes& Clothes() const { return *clothes_; }
    std::vector<std::unique_ptr<counter::TtBas_ServicePlus>>& Extras() { return extras_; }
    std::vector<clothesphotos::TClothesPhotoRow>& Photos() { return photos_; }

    int Count() const;
    counter::TtSal_RecDetlRec& Line(int i);
    counter::TtSal_ClothesRec& Garment(int i);
    counter::TtBas_ServicePlus& GarmentExtras(int i);
    // The garment's key in this order: its photo rows carry it (nGarment).
    // Keys are never reused while the window lives.
    int GarmentKey(int i) const;
    // The garment carrying the key, -1 when none does.
    int IndexOfGarmentKey(int key) const;

    void Append(const counter::TtSal_RecDetlRec& line, const counter::TtSal_ClothesRec& garment,
                std::unique_ptr<counter::TtBas_ServicePlus> extras);
    // Removes the garment at i from the three lists, with its photos.
    void Remove(int i);
    // Empties the three lists and the photos.
    void Clear();

    // The tag number for a garment at a position of the order, or nothing
    // to stop (the clerk cancelled, or the number was refused).
    using TagSource = std::function<std::optional<QString>(int position)>;
    // A fresh extras list for a new garment (the whole catalogue, quantities 0).
    using ExtrasSource = std::function<std::unique_ptr<counter::TtBas_ServicePlus>()>;
    // Turns a typed quantity of the line at `index` into separate garments of
    // quantity 1: trunc(q − 1) further garments at the end of the order, each
    // under its own tag number, copying the split line, garment and extras
    // quantities. Stops at the first tag the source refuses; the garments
    // added so far stay. Returns how many were added.
    int SplitByQuantity(int index, double typedQuantity, const TagSource& tags, const ExtrasSource& newExtras,
                        const QDateTime& now);

    Currency SumGarmentAmount() const;
    Currency SumExtraCost() const;
    QString TotalsText() const;

private:
    std::unique_ptr<counter::TtSal_RecDetl> lines_;
    std::unique_ptr<counter::TtSal_Clothes> clothes_;
    std::vector<std::unique_ptr<counter::TtBas_ServicePlus>> extras_;
    std::vector<clothesphotos::TClothesPhotoRow> photos_;
    std::vector<int> keys_;
    int lastKey_ = 0;
};
