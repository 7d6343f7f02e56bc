#pragma once
// The thirty exchanged tables as one list, for what is made of all of them at
// once: the centre's DDL and its rights.

#include "counter/tables/TableSchema.h"

#include <QStringList>
#include <vector>

namespace exchange {

struct ExchangeTable {
    const tables::TableSchema* schema; // the centre's table
    QStringList key;                   // the centre key (existence test)
    bool upload;                       // sent by the shops (else taken by them)
    // Rows a shop writes are its own: the centre key holds sShopNo.
    bool shopOwned() const { return upload && key.contains(QStringLiteral("sShopNo")); }
};

// The upload family in the order of the upload, then the download family.
const std::vector<ExchangeTable>& ExchangeTables();

} // namespace exchange
