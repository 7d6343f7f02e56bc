#pragma once
// The prices of one garment for every service, as the garment form edits
// them: one row per service in the order the services table returns them,
// loaded from the garment's price lines and written back as a whole.

#include "platform/types/Currency.h"

#include <QString>
#include <vector>

namespace db {
class Connection;
}

struct TClothesPriceRow {
    QString sServiceNo;
    QString sServiceName;
    bool bDiscount = false;
    Currency cPrice;
    Currency cSpecPrice;
    Currency cButtonPrice; // the lowest price
    Currency cTopPrice;
    bool bPriceFlag = false;
};

class TClothesPriceGrid {
public:
    explicit TClothesPriceGrid(db::Connection& c) : conn_(c) {}

    // Every service, with the garment's prices where it has a line (an empty
    // number: no prices). A failing query throws db::Error.
    void Load(const QString& clothesNo);
    // Replaces the garment's price lines by the rows that have a price, a
    // special price or a lowest price. False after the first failed write
    // (whose box has been shown); the caller's transaction is then rolled back.
    bool Save(const QString& clothesNo) const;

    std::vector<TClothesPriceRow> Rows;

private:
    db::Connection& conn_;
};
