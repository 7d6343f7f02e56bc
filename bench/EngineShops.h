#pragma once
// The generated shop of each engine of a benchmark program, made on first
// use and kept for every benchmark after it.

#include <benchmark/benchmark.h>

#include "tests/support/ShopDb.h"

#include <memory>

namespace bench {

// The pieces of an "insert ... select" that makes rows 1..count on either
// engine: `with` goes before the insert, `numbers` after its from, and
// `base` is the bound :dtBase as a timestamp.
struct RowSeries {
    QString with, numbers, base;
};

inline RowSeries rowSeries(const db::Connection& c, int count)
{
    const bool pg = c.engine() == db::Engine::PostgreSQL;
    return {pg ? QString()
               : QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) ").arg(count),
            pg ? QStringLiteral("generate_series(1,%1) n(i)").arg(count) : QStringLiteral("n"),
            pg ? QStringLiteral("cast(:dtBase as timestamp)") : QStringLiteral(":dtBase")};
}


template <class Shop>
class EngineShops {
public:
    // The shop of the engine; null, with the benchmark skipped, when
    // TEST_PG_DSN names no server for PostgreSQL.
    Shop* of(benchmark::State& state, db::Engine engine)
    {
        std::unique_ptr<Shop>& shop = shops_[engine == db::Engine::SQLite ? 0 : 1];
        if (!shop) {
            db::ConnectionSettings pg;
            if (engine == db::Engine::PostgreSQL && !testsupport::postgresSettings(pg)) {
                state.SkipWithError("TEST_PG_DSN is not set");
                return nullptr;
            }
            shop = std::make_unique<Shop>(engine);
        }
        return shop.get();
    }
    void reset()
    {
        for (auto& s : shops_)
            s.reset();
    }

private:
    std::unique_ptr<Shop> shops_[2];
};

} // namespace bench
