// Prints the statements that make a new centre database, for psql:
//   centre-ddl | psql -v ON_ERROR_STOP=1 -d centre
// or the width every shop number of the centre has, for the set-up scripts:
//   centre-ddl --shop-no-width
#include "exchange/ExchangeTables.h"
#include "schema/CentreSchema.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The narrowest shop-number column of the exchanged tables: a shop number
// any wider could not be kept in its cards and card journal.
int shopNoWidth()
{
    int width = INT_MAX;
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables())
        for (const tables::Column& c : t.schema->columns)
            if (c.isTableColumn() && c.length > 0 && c.name.compare(QLatin1String("sShopNo"), Qt::CaseInsensitive) == 0)
                width = std::min(width, c.length);
    return width;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--shop-no-width") == 0) {
        std::printf("%d\n", shopNoWidth());
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: centre-ddl [--shop-no-width]\n");
        return 2;
    }
    for (const QString& sql : schema::centreStatements())
        std::printf("%s;\n", sql.toUtf8().constData());
    return 0;
}
