#pragma once
// What the exchange tests do to any exchange class through its description:
// records filled with values of every type, rows written at the shop as the
// counter would, and field-by-field comparison.

#include "exchange/ExchangeFrame.h"
#include "platform/db/Connection.h"
#include "tests/support/CentreDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace exchangetest {

using exchange::ExchangeDef;

// The run's centre and the shop engines a centre test runs on: SQLite, and
// PostgreSQL when it is set. False when the test was skipped or failed on the
// way; the caller stops.
inline bool requireCentreAndEngines(testsupport::CentreEnv& env, std::vector<db::Engine>& engines)
{
    testsupport::requireCentreEnv(env);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return false;
    engines.push_back(db::Engine::SQLite);
    db::ConnectionSettings pg;
    testsupport::requirePostgresSettings(pg);
    if (::testing::Test::HasFatalFailure())
        return false;
    if (testsupport::postgresSettings(pg))
        engines.push_back(db::Engine::PostgreSQL);
    return true;
}

template <class T>
T valueFor(const QString& column, int seed, int index)
{
    if constexpr (std::is_same_v<T, QString>)
        return QStringLiteral("洗") + QString::number((seed * 41 + index) % 1296, 36); // fits the shop's widths
    else if constexpr (std::is_same_v<T, int>)
        return seed * 100 + index;
    else if constexpr (std::is_same_v<T, double>)
        return seed * 10 + index + 0.25; // a fraction that every engine keeps exactly
    else if constexpr (std::is_same_v<T, Currency>)
        return Currency::fromRaw((seed * 10 + index) * Currency::kScale + 1); // down to the last of four decimals
    else if constexpr (std::is_same_v<T, QDateTime>)
        return QDateTime(QDate(2024, 1 + seed % 12, 1 + index % 28), QTime(9 + seed % 12, index % 60, 30));
    else if constexpr (std::is_same_v<T, QByteArray>)
        return QByteArray("\x89PNG\x00\x01", 6) + QByteArray::number(seed);
    else if constexpr (std::is_same_v<T, bool>)
        return (seed + index) % 2 == 0;
    else
        return T{}; // no exchange record holds another type
}

// Every field of the record gets a value of its type that depends on the seed.
template <class Rec>
Rec filled(const ExchangeDef<Rec>& d, int seed)
{
    Rec r;
    int i = 0;
    for (const auto& f : d.fields) {
        std::visit([&](auto m) { r.*m = valueFor<std::decay_t<decltype(r.*m)>>(f.column.name, seed, i); }, f.member);
        ++i;
    }
    return r;
}

// Copies the centre key's fields (sShopNo included) from one record to another.
template <class Rec>
void copyKey(const ExchangeDef<Rec>& d, const Rec& from, Rec& to)
{
    for (const auto& f : d.fields)
        if (d.key.contains(f.column.name))
            std::visit([&](auto m) { to.*m = from.*m; }, f.member);
}

template <class Rec>
void setField(const ExchangeDef<Rec>& d, Rec& r, const QString& column, const QString& value)
{
    for (const auto& f : d.fields)
        if (f.column.name == column)
            std::visit(
                [&](auto m) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(r.*m)>, QString>)
                        r.*m = value;
                },
                f.member);
}

template <class Rec>
bool hasField(const ExchangeDef<Rec>& d, const QString& column)
{
    for (const auto& f : d.fields)
        if (f.column.name == column)
            return true;
    return false;
}

// Compares the fields a load reads (stamped fields are never read; a remote
// load leaves the pictures empty).
template <class Rec>
void expectLoaded(const ExchangeDef<Rec>& d, const Rec& expected, const Rec& actual, bool pictures = true)
{
    for (const auto& f : d.fields) {
        if (f.column.flags & exchange::Stamped)
            continue;
        std::visit(
            [&](auto m) {
                using T = std::decay_t<decltype(expected.*m)>;
                if constexpr (std::is_same_v<T, QByteArray>) {
                    if (!pictures) {
                        EXPECT_TRUE((actual.*m).isEmpty()) << f.column.name.toStdString();
                        return;
                    }
                }
                EXPECT_EQ(expected.*m, actual.*m) << f.column.name.toStdString();
            },
            f.member);
    }
}

// The shop's table when the shop schema does not have it yet: the loaded
// columns and the upload mark, keyed by the mark key (upload) or the key.
template <class Rec>
void ensureShopTable(db::Connection& c, const ExchangeDef<Rec>& d)
{
    try {
        c.scalar(QStringLiteral("select count(*) from ") + d.schema.table);
        return;
    } catch (const db::Error&) {
    }
    tables::TableSchema t;
    t.table = d.schema.table;
    for (const auto& f : d.fields)
        if (!(f.column.flags & exchange::Stamped))
            t.columns.push_back(f.column);
    if (!t.find(QStringLiteral("nUpLoad"))) {
        tables::Column up;
        up.name = QStringLiteral("nUpLoad");
        up.type = tables::ColType::Integer;
        up.defaultValue = QStringLiteral("0");
        t.columns.push_back(up);
    }
    t.primaryKey = d.markKey.isEmpty() ? d.key : d.markKey;
    for (const QString& sql : t.createStatements(c.dialect()))
        c.exec(sql);
}

// A row as the counter writes it at the shop: the loaded columns only.
template <class Rec>
void insertShopRow(db::Connection& c, const ExchangeDef<Rec>& d, const Rec& r)
{
    QStringList cols, params;
    db::Params values;
    for (const auto& f : d.fields) {
        if (f.column.flags & exchange::Stamped)
            continue;
        cols << f.column.name;
        params << QStringLiteral(":") + f.column.name;
        values.push_back(
            {f.column.name, std::visit([&](auto m) { return tables::TableFrame<Rec>::toVariant(r.*m); }, f.member)});
    }
    c.exec(QStringLiteral("insert into %1(%2) values(%3)").arg(d.schema.table, cols.join(u','), params.join(u',')),
           values);
}

inline std::string lastMessage(const testsupport::ScriptedDialogs& d)
{
    return d.messages.empty() ? std::string() : d.messages.back().text.toStdString();
}

struct ClassName {
    template <class C>
    static std::string GetName(int)
    {
        return C::Definition().schema.table.toStdString();
    }
};

} // namespace exchangetest
