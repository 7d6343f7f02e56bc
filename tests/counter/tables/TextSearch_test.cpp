// "Contains" searches of members through the trigram indexes: the same rows as
// a plain LIKE scan of the table with %, _ and \ taken literally, for texts of
// every length, on an index built over rows already there and after rows were
// added, changed and removed.

#include "counter/tables/TextSearch.h"
#include "counter/tables/uSystCst_Card.h"
#include "schema/ShopSchema.h"
#include "tests/support/ShopDb.h"

#include <QSqlQuery>
#include <optional>

using counter::TtCst_Card;
using testsupport::EngineTest;

namespace {

const QStringList kAll{"sCardNo", "sCstName", "sTel"};
const QStringList kTel{"sTel"};
const QStringList kName{"sCstName"};

struct Case {
    const char* name;
    QStringList columns;
    QString text;
    std::optional<QStringList> expected; // card numbers; none: as LIKE has it on this engine
};

class TextSearchTest : public EngineTest {
protected:
    void add(const QString& no, const QString& name, const QString& tel)
    {
        db().exec(QStringLiteral("insert into tCst_Card(sCardNo,sCstName,sTel) values(:n,:m,:t)"),
                  {{"n", no}, {"m", name}, {"t", tel}});
    }
    QStringList cards(const QString& sql, const db::Params& params)
    {
        QStringList out;
        db().select(sql, params, [&](const QSqlQuery& q) { out << db::Connection::readText(q.value(0)); });
        return out;
    }
    QStringList search(const QStringList& columns, const QString& text)
    {
        const db::Where w = tables::ContainsText(db().dialect(), TtCst_Card::Definition().schema, columns, text);
        return cards(QStringLiteral("select sCardNo from tCst_Card where ") + w.text +
                         QStringLiteral(" order by sCardNo"),
                     w.params);
    }
    // The plain scan: a LIKE that ignores letter case, with the text escaped,
    // no index.
    QStringList scan(const QStringList& columns, const QString& text)
    {
        QStringList terms;
        for (const QString& c : columns)
            terms << db().dialect().containsText(c, QStringLiteral("p"));
        return cards(QStringLiteral("select sCardNo from tCst_Card where ") + terms.join(QStringLiteral(" or ")) +
                         QStringLiteral(" order by sCardNo"),
                     {{"p", db::Dialect::containsPattern(text)}});
    }
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString found = search(c.columns, c.text).join(u' ');
            EXPECT_EQ(found, scan(c.columns, c.text).join(u' '));
            if (c.expected) {
                EXPECT_EQ(found, c.expected->join(u' '));
            }
        }
    }
};

TEST_P(TextSearchTest, FindsWhatALikeScanFinds)
{
    add("A001", "张三丰", "13812345678");
    add("A002", "李四", "13987654321");
    add("A003", "王五", "0755-83456781");
    add("B100", "Ann Lee", "50%off");
    add("B101", "Bob", "500off");
    add("B102", "a_b", "a\\b");
    add("B103", "axb", "ab");
    add("C200", "张三", "12345");
    add("C201", "Kim", "0087654321"); // the end of A002's number, not all of it
    add("D300", "Tom \"T\" Li", "");

    // The index is built over the rows already there, as for a shop file of
    // an earlier version.
    if (GetParam() == db::Engine::SQLite)
        db().exec(QStringLiteral("drop table tCst_Card_Search"));
    else
        for (const QString& c : kAll)
            db().exec(QStringLiteral("drop index ix_tCst_Card_%1_trgm").arg(c));
    schema::ensureShopIndexes(db());

    const std::vector<Case> cases{
        {"start of the number", kTel, "1381", QStringList{"A001"}},
        {"middle of the number", kTel, "2345", QStringList{"A001", "C200"}},
        {"end of the number", kTel, "6781", QStringList{"A003"}},
        {"whole number", kTel, "13987654321", QStringList{"A002"}},
        {"number with a dash", kTel, "5-83", QStringList{"A003"}},
        {"three-character name", kName, "张三丰", QStringList{"A001"}},
        {"two characters", kName, "张三", QStringList{"A001", "C200"}},
        {"one character", kName, "五", QStringList{"A003"}},
        {"percent taken literally", kTel, "50%", QStringList{"B100"}},
        {"short percent", kTel, "0%", QStringList{"B100"}},
        {"underscore taken literally", kName, "a_b", QStringList{"B102"}},
        {"backslash taken literally", kTel, "a\\b", QStringList{"B102"}},
        {"double quotes", kName, "\"T\"", QStringList{"D300"}},
        {"nothing", kTel, "99999", QStringList{}},
        {"any column", kAll, "B10", QStringList{"B100", "B101", "B102", "B103"}},
        {"number or telephone", kAll, "A00", QStringList{"A001", "A002", "A003"}},
        {"empty text finds every card", kAll, "",
         QStringList{"A001", "A002", "A003", "B100", "B101", "B102", "B103", "C200", "C201", "D300"}},
        {"letter case as LIKE has it", kName, "ann lee", std::nullopt},
        {"short letter case", kName, "LE", std::nullopt},
    };
    check(cases);

    // Rows added, changed and removed after the index was built.
    add("E400", "新来客", "13812349999");
    db().exec(QStringLiteral("update tCst_Card set sTel='13812340000' where sCardNo='A002'"));
    db().exec(QStringLiteral("update tCst_Card set sCstName='赵六丰' where sCardNo='A003'"));
    db().exec(QStringLiteral("update tCst_Card set nValue=5 where sCardNo='B100'"));
    db().exec(QStringLiteral("delete from tCst_Card where sCardNo='C200'"));
    std::vector<Case> changed{
        {"added and changed numbers", kTel, "1381234", QStringList{"A001", "A002", "E400"}},
        {"old number gone", kTel, "13987654321", QStringList{}},
        {"added name", kName, "新来客", QStringList{"E400"}},
        {"changed name", kName, "六丰", QStringList{"A003"}},
        {"old name gone", kName, "王五", QStringList{}},
        {"removed row gone", kAll, "12345", QStringList{"A001"}},
        {"row changed elsewhere still found", kTel, "50%of", QStringList{"B100"}},
    };
    check(changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search(c.columns, c.text).join(u' '), scan(c.columns, c.text).join(u' '));
    }
}

// The first cards in number order that hold a text, as the card lookups read
// them, and every card holding it, as the main search reads them: those of
// the plain scan, whether a few cards hold it (read by the
// rowids the index gives) or more than the index is asked for (the numbers
// walked in order), with the rows stored in another order than their numbers.
// The last card, stored last, ends as every other does and is the only one
// holding its whole number.
TEST_P(TextSearchTest, FirstCardsInNumberOrderHoweverManyHoldTheText)
{
    const int many = tables::kFirstRowsProbe + 6;
    for (int i = many; i >= 1; --i)
        add(QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Member %1").arg(i),
            QStringLiteral("1392468%1").arg(i, 4, 10, QLatin1Char('0')));
    add("Z001", "Last member", "15246800");
    struct FirstCase {
        const char* name;
        QStringList columns;
        QString text;
        QString first; // empty: no card holds it
    };
    const std::vector<FirstCase> cases{
        {"every card", kTel, "2468", "M0001"},
        {"ten cards", kTel, "2468003", "M0030"},
        {"one card", kTel, "24680037", "M0037"},
        {"another letter case", kName, "member 5", "M0005"},
        {"no trigram", kTel, "24", "M0001"},
        {"no card", kTel, "9999", ""},
        {"end in every card, whole in one", kTel, "5246800", "Z001"},
        {"end and whole in every card", kTel, "9246800", "M0001"},
        {"end in every card, whole in none", kTel, "7246800", ""},
        {"end in every card, whole in one, another letter case", kName, "t MEMBER", "Z001"},
    };
    counter::TtCst_Card lookup(db());
    for (const FirstCase& c : cases) {
        SCOPED_TRACE(c.name);
        const db::Where w = tables::ContainsTextFirstRows(db(), TtCst_Card::Definition().schema, c.columns, c.text);
        EXPECT_EQ(cards(QStringLiteral("select sCardNo from tCst_Card where ") + w.text +
                            QStringLiteral(" order by sCardNo") + db().dialect().limit(3),
                        w.params),
                  scan(c.columns, c.text).mid(0, 3));
        const db::Where every = tables::ContainsTextEveryRow(db(), TtCst_Card::Definition().schema, c.columns, c.text);
        EXPECT_EQ(cards(QStringLiteral("select sCardNo from tCst_Card where ") + every.text +
                            QStringLiteral(" order by sCardNo"),
                        every.params),
                  scan(c.columns, c.text));
        counter::TtCst_CardRec found;
        const bool any = c.columns == kTel ? lookup.FindByTel(c.text, found) : lookup.FindByName(c.text, found);
        EXPECT_EQ(any ? found.sCardNo : QString(), c.first);
    }
}

RUN_ON_BOTH_ENGINES(TextSearchTest);

} // namespace
