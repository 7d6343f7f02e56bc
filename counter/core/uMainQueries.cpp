#include "counter/core/uMainQueries.h"

#include "counter/core/uMainLists.h"
#include "counter/tables/TextSearch.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>

std::vector<std::pair<QString, QString>> FindMembers(db::Connection& c, const QString& text)
{
    const db::Where w =
        tables::ContainsText(c.dialect(), counter::TtCst_Card::Definition().schema,
                             {QStringLiteral("sCardNo"), QStringLiteral("sCstName"), QStringLiteral("sTel")}, text);
    std::vector<std::pair<QString, QString>> found;
    c.select(QStringLiteral("select sCardNo,sCstName from tCst_Card where ") + w.text +
                 QStringLiteral(" order by sCardNo"),
             w.params, [&](const QSqlQuery& q) {
                 found.emplace_back(db::Connection::readText(q.value(0)), db::Connection::readText(q.value(1)));
             });
    return found;
}

namespace {
// "MM-dd" of a birthday; the stored text "yyyy-MM-dd ..." gives it as it
// stands (a long list pays for no date conversion), anything else is read
// as a date.
QString monthDay(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QString) {
        const QString* s = static_cast<const QString*>(v.constData());
        if (s->size() >= 10 && s->at(4) == u'-' && s->at(7) == u'-' && s->at(5).isDigit() && s->at(6).isDigit() &&
            s->at(8).isDigit() && s->at(9).isDigit())
            return s->mid(5, 5);
    }
    return db::Connection::readDateTime(v).toString(QStringLiteral("MM-dd"));
}
} // namespace

std::vector<BirthdayRow> LoadBirthdays(db::Connection& c, const std::vector<std::pair<QDate, QDate>>& ranges,
                                       bool validCardsOnly)
{
    // The columns the list shows; a long list costs a conversion for every value read.
    static const QString all =
        QStringLiteral("select c1.sName,c2.sCardNo,t.sTypeName,c1.sTel1,c1.dtBirthDay,c1.sAddress "
                       " from (tCst_Customer c1 inner join tCst_Card c2 on c1.sNo=c2.sCstNo) "
                       " inner join tCst_CardType t on c2.nCardType = t.nTypeNo "
                       " where c1.dtBirthDay >=:dtStart and c1.dtBirthDay<=:dtEnd ");
    static const QString valid = all + QStringLiteral(" and c2.nValid = 1 ");
    const QString& sql = validCardsOnly ? valid : all;
    std::vector<BirthdayRow> rows;
    for (const auto& [start, end] : ranges) {
        // The end day counts whole, whatever time of day a birthday was stored with.
        c.select(sql, {{"dtStart", QDateTime(start, QTime(0, 0))}, {"dtEnd", QDateTime(end, QTime(23, 59, 59, 999))}},
                 [&](const QSqlQuery& q) {
                     BirthdayRow r;
                     r.sCstName = db::Connection::readText(q.value(0));
                     r.sCardNo = db::Connection::readText(q.value(1));
                     r.sCardType = db::Connection::readText(q.value(2));
                     r.sTel = db::Connection::readText(q.value(3));
                     r.sBirthDay = monthDay(q.value(4));
                     r.sAddress = db::Connection::readText(q.value(5));
                     rows.push_back(std::move(r));
                 });
    }
    return rows;
}

std::vector<DueRow> LoadDueGarments(db::Connection& c, const QDateTime& now, int hours)
{
    static const QString select =
        QStringLiteral("Select  m.sDocNo,nClothesQty,dtYmd,dtPlanDate,d.sSeqNo,d.sClothesName from tSal_RecMast m "
                       " left join tSal_Clothes d on m.sDocNo = d.sDocNo ");
    std::vector<DueRow> rows;
    auto add = [&](const QString& type) {
        return [&rows, type](const QSqlQuery& q) {
            DueRow r;
            r.sDocNo = db::Connection::readText(q.value(0));
            r.dtYmd = db::Connection::readDateTime(q.value(2));
            r.dtPlanDate = db::Connection::readDateTime(q.value(3));
            r.sSeqNo = db::Connection::readText(q.value(4));
            r.sClothesName = db::Connection::readText(q.value(5));
            r.sType = type;
            rows.push_back(std::move(r));
        };
    };
    c.select(select + QStringLiteral(" where nIsClose = 0 and d.nHangFlag=0 and dtPlanDate<:dtNow order by dtPlanDate"),
             {{"dtNow", now}}, add(mainwindow::OverdueText()));
    c.select(select + QStringLiteral(" where nIsClose = 0 and d.nHangFlag=0 "
                                     " and dtPlanDate<=:dtEnd and dtPlanDate>=:dtStart order by dtPlanDate"),
             {{"dtEnd", now.addSecs(3600LL * hours)}, {"dtStart", now}}, add(mainwindow::DueSoonText()));
    return rows;
}
