// Every table description of the shop database, on both engines: the DDL it
// makes, its insert, select and update texts agree, and every value the
// record carries comes back as it was written.

#include "counter/tables/TableSchema.h"
#include "platform/db/Connection.h"
#include "schema/ShopSchema.h"
#include "tests/support/ShopDb.h"

#include <QDateTime>
#include <QStringList>
#include <QSqlQuery>
#include <cmath>

using tables::ColType;
using tables::Column;
using testsupport::EngineTest;

namespace {

// A value of the column's type, different in each round.
QVariant sample(const Column& c, int round, int index)
{
    switch (c.type) {
    case ColType::Text: {
        const QString base = round == 1 ? QStringLiteral("甲乙丙丁戊己庚辛壬癸") : QStringLiteral("Zz%_\\'\"xyzw");
        return base.left(c.length > 0 ? std::min(c.length, 10) : 10);
    }
    case ColType::Integer: return 100 * round + index;
    case ColType::Float: return 1.25 * round + index;
    case ColType::Money: return 12.3456 * round + index;
    case ColType::DateTime: return QDateTime(QDate(2026, 1, 2 + round), QTime(3, 4, 5 + index % 50));
    case ColType::Blob: return QByteArray("\x00\x01\xfe", 3) + char(round);
    case ColType::Boolean: return round == 1;
    case ColType::AutoNumber: return {};
    }
    return {};
}

// The value read back, in the form sample() gives.
bool sameValue(const Column& c, const QVariant& written, const QVariant& read)
{
    switch (c.type) {
    case ColType::Text: return db::Connection::readText(read) == written.toString();
    case ColType::Integer: return db::Connection::readInt(read) == written.toInt();
    case ColType::Float:
    case ColType::Money: return std::abs(db::Connection::readDouble(read) - written.toDouble()) < 1e-9;
    case ColType::DateTime: return db::Connection::readDateTime(read) == written.toDateTime();
    case ColType::Blob: return read.toByteArray() == written.toByteArray();
    case ColType::Boolean: return (db::Connection::readInt(read) != 0) == written.toBool();
    case ColType::AutoNumber: return true;
    }
    return false;
}

class TableRoundTripTest : public EngineTest {};

TEST_P(TableRoundTripTest, EveryTableWritesAndReadsBackItsColumns)
{
    for (const tables::TableSchema& t : schema::shopTables()) {
        SCOPED_TRACE(t.table.toStdString());
        // Written by the insert (round 1) and the update (round 2).
        auto params = [&](int round, bool insert) {
            db::Params p;
            int index = 0;
            for (const Column& c : t.columns) {
                ++index;
                if (!c.isWritten() || (insert && (c.flags & tables::NotInsertedByDefault)))
                    continue;
                p.push_back({c.name, sample(c, round, index)});
            }
            return p;
        };
        // A select that joins other tables (empty here) still has to run
        // on the DDL; the row itself is read by the table's own columns.
        const bool joined = !t.from.isEmpty();
        QStringList own;
        for (const Column& c : t.columns)
            if (c.isSelected() && c.isTableColumn())
                own << c.name;
        const QString select =
            joined ? QStringLiteral("select %1 from %2").arg(own.join(u','), t.table) : t.selectText();
        // Compares the row read back with what was written.
        auto check = [&](int round, bool insert) {
            const db::Params written = params(round, insert);
            if (joined)
                db().select(t.selectText(), {}, [](const QSqlQuery&) {});
            int rows = 0;
            db().select(select, {}, [&](const QSqlQuery& q) {
                ++rows;
                int i = 0;
                for (const Column& c : t.columns) {
                    if (!c.isSelected() || (joined && !c.isTableColumn()))
                        continue;
                    const int at = i++;
                    if (!c.isWritten())
                        continue;
                    QVariant expected;
                    for (const db::Param& w : written)
                        if (w.name == c.name)
                            expected = w.value;
                    if (!insert && (c.flags & (tables::UploadZeroOnUpdate)))
                        expected = 0;
                    if (!expected.isValid())
                        continue; // left to the column's default
                    EXPECT_TRUE(sameValue(c, expected, q.value(at)))
                        << c.name.toStdString() << " round " << round << ": wrote " << expected.toString().toStdString()
                        << ", read " << q.value(at).toString().toStdString();
                }
            });
            EXPECT_EQ(rows, 1);
        };
        db().exec(t.insertText(), params(1, true));
        check(1, true);
        db().exec(t.updateText(), params(2, false));
        check(2, false);
        db().exec(t.deleteText());
        EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from ") + t.table)), 0);
    }
}

RUN_ON_BOTH_ENGINES(TableRoundTripTest);

} // namespace
