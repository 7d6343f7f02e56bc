#include "counter/core/uMainQueries.h"

#include "counter/core/uMainLists.h"
#include "counter/tables/TextSearch.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>

#include <limits>

std::vector<std::pair<QString, QString>> FindMembers(db::Connection& c, const QString& text)
{
    const db::Where w = tables::ContainsTextEveryRow(
        c, counter::TtCst_Card::Definition().schema,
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

TBirthdayPages::TBirthdayPages(db::Connection& c, std::vector<std::pair<QDate, QDate>> ranges, bool validCardsOnly)
    : c_(c), ranges_(std::move(ranges)), validCardsOnly_(validCardsOnly)
{
}

std::vector<BirthdayRow> TBirthdayPages::next(int n)
{
    // The columns the list shows; a long list costs a conversion for every value read.
    static const QString select =
        QStringLiteral("select c1.sName,c2.sCardNo,t.sTypeName,c1.sTel1,c1.dtBirthDay,c1.sAddress "
                       " from (tCst_Customer c1 inner join tCst_Card c2 on c1.sNo=c2.sCstNo) "
                       " inner join tCst_CardType t on c2.nCardType = t.nTypeNo ");
    static const QString order = QStringLiteral(" order by c1.dtBirthDay, c2.sCardNo limit :nRows");
    static const QString valid = QStringLiteral(" and c2.nValid = 1 ");
    // The first page of a range starts at its first day; a further one at the
    // day last read (the index reads from there), past the card last read.
    static const QString first = QStringLiteral(" where c1.dtBirthDay >=:dtStart and c1.dtBirthDay<=:dtEnd ");
    static const QString further = QStringLiteral(" where c1.dtBirthDay >=:dtLast and c1.dtBirthDay<=:dtEnd "
                                                  " and (c1.dtBirthDay > :dtLast or c2.sCardNo > :sCardNo) ");
    static const QString sqls[2][2] = {{select + first + order, select + first + valid + order},
                                       {select + further + order, select + further + valid + order}};

    std::vector<BirthdayRow> rows;
    while (n > 0 && !done()) {
        const auto& [start, end] = ranges_[range_];
        const bool continued = lastDay_.isValid();
        // The end day counts whole, whatever time of day a birthday was stored with.
        db::Params params{{"dtEnd", QDateTime(end, QTime(23, 59, 59, 999))}, {"nRows", n}};
        if (continued) {
            params.push_back({"dtLast", lastDay_});
            params.push_back({"sCardNo", lastCardNo_});
        } else {
            params.push_back({"dtStart", QDateTime(start, QTime(0, 0))});
        }
        int got = 0;
        c_.select(sqls[continued][validCardsOnly_], params, [&](const QSqlQuery& q) {
            BirthdayRow r;
            r.sCstName = db::Connection::readText(q.value(0));
            r.sCardNo = db::Connection::readText(q.value(1));
            r.sCardType = db::Connection::readText(q.value(2));
            r.sTel = db::Connection::readText(q.value(3));
            // The key goes back as it was stored, so the next page compares it exactly.
            lastDay_ = q.value(4);
            lastCardNo_ = r.sCardNo;
            r.sBirthDay = monthDay(lastDay_);
            r.sAddress = db::Connection::readText(q.value(5));
            rows.push_back(std::move(r));
            ++got;
        });
        if (got < n) { // this range is through
            ++range_;
            lastDay_ = QVariant();
            lastCardNo_.clear();
        }
        n -= got;
    }
    return rows;
}

std::vector<BirthdayRow> LoadBirthdays(db::Connection& c, const std::vector<std::pair<QDate, QDate>>& ranges,
                                       bool validCardsOnly)
{
    // One page as long as the list: one statement per range.
    return TBirthdayPages(c, ranges, validCardsOnly).next(std::numeric_limits<int>::max());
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
