/*
 * Searches garments together with the orders they belong to. The form's Search() gathers the
 * filter controls into a TClothesSearch, ClothesSearchWhere() turns that into conditions with
 * bound values, and ClothesQueryPages() adds the sort keys, the columns and, for long periods by
 * order date, a range of order numbers. The grid is then started with that query and the
 * connection's settings. The positions of the items in the date and state boxes are passed on as
 * numbers, so their order is part of the contract between the form and the query.
 */
#include "counter/backoffice/uSal_ClothesQuery.h"

#include "counter/backoffice/uClothesStat_Form.h"
#include "counter/backoffice/uLookupBox.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/types/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The condition must already contain the placeholder, while param is its name without the colon,
// which is added here. The value travels as a parameter and never becomes part of the SQL text.
void andBound(db::Where& w, const QString& condition, const char* param, const QVariant& value)
{
    w.text += QStringLiteral(" and ") + condition;
    db::SetParam(w.params, QLatin1Char(':') + QLatin1String(param), value);
}

// An empty value means no filter. With column m.sCardNo, parameter sCardNo and value 88 the text
// gains " and m.sCardNo = :sCardNo", and :sCardNo is set to 88.
void andEqual(db::Where& w, const char* column, const char* param, const QString& value)
{
    if (!value.isEmpty())
        andBound(w, QStringLiteral("%1 = :%2").arg(QLatin1String(column), QLatin1String(param)), param, value);
}

// The condition and the pattern both come from db::Dialect and belong together: the value bound is
// the pattern made from the text, not the text itself.
void andContains(db::Where& w, const db::Dialect& d, const char* column, const char* param, const QString& value)
{
    if (!value.isEmpty())
        andBound(w, d.containsText(QLatin1String(column), QLatin1String(param)), param,
                 db::Dialect::containsPattern(value));
}

} // namespace

db::Where ClothesSearchWhere(const TClothesSearch& s, const db::Dialect& d)
{
    // The condition that is always true lets every later one start with " and ", whichever of them
    // is the first to be added.
    db::Where w(QStringLiteral(" where 1=1 "));
    // In the order of the items of cbType, whose index is the dateKind.
    static const char* const dateColumns[] = {"m.dtYmd", "c.dtSendDate", "c.dtHangDate", "c.dtTakeDate",
                                              "m.dtCloseDate"};
    // An index outside the list, such as the -1 of a combo box with nothing selected, falls back
    // to the order's date.
    const int kind = s.dateKind >= 0 && s.dateKind < 5 ? s.dateKind : 0;
    AppendDayRange(w, QLatin1String(dateColumns[kind]), s.start, s.end);
    // One case at most runs, so they can share the parameter :nSts. A lost order is told by a flag
    // of its own, m.nLoseFlag; the other states are values of m.nIsClose, for example -1 for
    // VoidOrder. Any other state adds no condition.
    switch (s.state) {
    case TClothesSearch::OpenOrder: andBound(w, QStringLiteral("m.nIsClose = :nSts"), "nSts", 0); break;
    case TClothesSearch::ClosedOrder: andBound(w, QStringLiteral("m.nIsClose = :nSts"), "nSts", 1); break;
    case TClothesSearch::VoidOrder: andBound(w, QStringLiteral("m.nIsClose = :nSts"), "nSts", -1); break;
    case TClothesSearch::LostOrder: andBound(w, QStringLiteral("m.nLoseFlag = :nSts"), "nSts", 1); break;
    case TClothesSearch::RefundedOrder: andBound(w, QStringLiteral("m.nIsClose = :nSts"), "nSts", 3); break;
    default: break;
    }
    andEqual(w, "c.sClothesType", "sClothesType", s.typeNo);
    andEqual(w, "m.sCstName", "sCstName", s.cstName);
    // One typed number is looked for in both phone columns, each with its own parameter. The
    // brackets keep the "or" from reaching over the conditions joined by "and" around it.
    if (!s.tel.isEmpty()) {
        andBound(w, QStringLiteral("(m.sTel = :sTel or m.sMobile = :sMobile)"), "sTel", s.tel);
        db::SetParam(w.params, QStringLiteral(":sMobile"), s.tel);
    }
    andEqual(w, "m.sCardNo", "sCardNo", s.cardNo);
    andContains(w, d, "c.sAdjunctName", "sAdjunctName", s.adjunct);
    andEqual(w, "c.sStkNo", "sStkNo", s.stkNo);
    andEqual(w, "c.sClothesNo", "sClothesNo", s.clothesNo);
    andEqual(w, "d.sServiceNo", "sServiceNo", s.serviceNo);
    andContains(w, d, "d.sPlusService", "sPlusService", s.plusService);
    andEqual(w, "m.sIDCard", "sIDCard", s.idCard);
    return w;
}

// The form's grid and the query both take their columns from here, so the two agree. The list is
// built at the first call and the same one is returned afterwards.
const TReportColumns& ClothesQueryColumns()
{
    using Fmt = TReportColumn::Fmt;
    // Headings are Chinese and need decoding as UTF-8; field names are plain Latin letters. A
    // column given no format is read as text.
    auto col = [](const char* heading, const char* field, Fmt fmt = Fmt::Text, double w = 22) {
        return TReportColumn{QString::fromUtf8(heading), QString::fromLatin1(field), fmt, false, w};
    };
    static const TReportColumns c = {col("交易单号", "sDocNo", Fmt::Text, 26),
                                     col("衣物编号", "sSeqNo", Fmt::Text, 26),
                                     col("衣物类别", "sClothesType"),
                                     col("衣物代码", "sClothesNo"),
                                     col("衣物名称", "sClothesName"),
                                     col("颜色", "sColorName"),
                                     col("瑕疵", "sFlawName"),
                                     col("客户要求", "sCustomerRequest"),
                                     col("品牌", "sBrandName"),
                                     col("附件", "sAdjunctName"),
                                     col("取衣时间", "dtTakeDate", Fmt::DateTime, 28),
                                     col("上挂时间", "dtHangDate", Fmt::DateTime, 28),
                                     col("送洗时间", "dtSendDate", Fmt::DateTime, 28),
                                     col("取衣否", "nTakeFlag", Fmt::Int, 12),
                                     col("上挂否", "nHangFlag", Fmt::Int, 12),
                                     col("送洗否", "nSendFlag", Fmt::Int, 12),
                                     col("洗涤效果", "sEffName"),
                                     col("收衣标志", "nRecFlag", Fmt::Int, 12),
                                     col("存放处代码", "sStkNo"),
                                     col("挂衣号", "nHookNo", Fmt::Int, 12),
                                     col("上传", "nUpLoad", Fmt::Int, 12),
                                     col("流程状态", "nFlowSts", Fmt::Int, 12),
                                     col("流程时间", "dtFlowTime", Fmt::DateTime, 28),
                                     col("洗衣厂", "sWashShopNo"),
                                     col("条码", "sBarcode"),
                                     col("服务代码", "sServiceNo"),
                                     col("服务", "sServiceName"),
                                     col("返洗次数", "nFreeFlag", Fmt::Int, 12),
                                     col("价格", "cTruePrice", Fmt::Money, 16),
                                     col("卡号", "sCardNo"),
                                     col("地址", "sAddress"),
                                     col("电话", "sTel"),
                                     col("送洗日期", "sSendDate", Fmt::DateTime, 28),
                                     col("上挂日期", "sHandDate", Fmt::DateTime, 28),
                                     col("取衣日期", "sTakeDate", Fmt::DateTime, 28),
                                     col("存放处", "sStkName")};
    return c;
}

TReportQuery ClothesQueryPages(const TClothesSearch& s, const db::Dialect& d)
{
    const db::Where w = ClothesSearchWhere(s, d);
    TReportQuery q;
    q.select = counter::TtSal_Clothes::LeftJoinedSelect() + w.text;
    q.params = w.params;
    // The garment number settles the order within one order number. The pair has to be unique,
    // since keysMayRepeat stays false: a page starts after the last row's keys, and further rows
    // with those same keys would be passed over.
    q.keys = {{QStringLiteral("c.sDocNo"), QStringLiteral("sDocNo")}, {QStringLiteral("c.sSeqNo"), QStringLiteral("sSeqNo")}};
    q.columns = ClothesQueryColumns();
    // Beyond a month most garments of the period match.
    q.inKeyOrder = !s.start.isValid() || !s.end.isValid() || s.start.daysTo(s.end) > 31;
    // From 1 March to 1 April is 31 days and still counts as short; to 2 April is 32 and reads in
    // key order, as does a period with an open side. The number range is worked out from order
    // dates, so it fits only dateKind 0, and with neither day set it would span every order and
    // save nothing.
    if (q.inKeyOrder && s.dateKind == 0 && (s.start.isValid() || s.end.isValid())) {
        // The garments of orders received in the period lie between the
        // smallest and the largest number of those orders, whatever the
        // numbering. Numbers rise with time at a shop, so the read in number
        // order starts at the period's first order rather than at the shop's,
        // and a period without orders reads nothing. The count keeps the
        // server from taking each of min and max alone as a walk of the
        // number index from its end, testing the date of every order on the
        // way (a second for the latest year): it reads the period off the
        // date index instead, which carries the numbers, so that no order's
        // row is read.
        db::Where period(QStringLiteral("select min(sDocNo) as \"sDocFrom\", max(sDocNo) as \"sDocTo\", "
                                        "count(*) as \"nPeriodOrders\" from tSal_RecMast where 1=1"));
        // Must be given the same days as the main conditions: only the text of period is kept, and
        // it runs with q.params, where ClothesSearchWhere() has already put the values for these
        // days.
        AppendDayRange(period, QStringLiteral("dtYmd"), s.start, s.end);
        // The columns of its one row become parameters, which is where :sDocFrom and :sDocTo below
        // get their values. Without orders in the period min and max are null, and as no
        // comparison with null is true, the list comes out empty.
        q.bounds = period.text;
        // The order's number is bounded too, here and from a page's last
        // row on: the server carries an equality over a join but not a
        // range, and would otherwise read the orders from the first number
        // on. Every garment listed has its order (the date is the order's).
        q.select += QStringLiteral(" and c.sDocNo >= :sDocFrom and c.sDocNo <= :sDocTo"
                                   " and m.sDocNo >= :sDocFrom and m.sDocNo <= :sDocTo");
        q.keys.front().sameAs = {QStringLiteral("m.sDocNo")};
    }
    // These three columns show the same moments as the dt fields, so they are copied from them for
    // each row read.
    q.finish = [](TReportCells& r) {
        r.set("sSendDate", r.get("dtSendDate"));
        r.set("sHandDate", r.get("dtHangDate"));
        r.set("sTakeDate", r.get("dtTakeDate"));
    };
    return q;
}

// Builds the filters, lays them out, fills the lookup boxes from the database and connects the
// buttons last. No search is started here; the grid waits for the query button.
TfrmSal_ClothesQuery::TfrmSal_ClothesQuery(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmSal_ClothesQuery"));
    setWindowTitle(QStringLiteral("衣物查询"));
    resize(1100, 680);
    setWindowState(windowState() | Qt::WindowMaximized);

    // The index goes to ClothesSearchWhere() as dateKind: keep the items in the order of
    // dateColumns there, with the order's date first.
    cbType = new QComboBox;
    cbType->addItems({QStringLiteral("收衣时间"), QStringLiteral("送洗时间"), QStringLiteral("上挂时间"),
                      QStringLiteral("取衣时间"), QStringLiteral("结单时间")});
    const QDate today = Clock::today();
    // Makes a check box and its date picker and stores them in the members passed by reference.
    // Clearing the box greys out the date, and Search() then leaves that side of the period open.
    auto dated = [this](QCheckBox*& check, QDateEdit*& date, const QDate& day) {
        check = new QCheckBox;
        check->setChecked(true);
        date = NewDatePicker(day, this);
        connect(check, &QCheckBox::toggled, date, &QWidget::setEnabled);
    };
    // Yesterday to today is well under the 31 days, so the first search does not read in key
    // order.
    dated(chkStart, dtpStart, today.addDays(-1));
    dated(chkEnd, dtpEnd, today);
    // The index is passed on as the state, so the items must follow the numbering of the states in
    // TClothesSearch; the first one, for all orders, adds no condition.
    cbSts = new QComboBox;
    cbSts->addItems({QStringLiteral("所有"), QStringLiteral("未结"), QStringLiteral("已结"), QStringLiteral("作废"),
                     QStringLiteral("挂失"), QStringLiteral("退陪")});
    edtCstName = new QLineEdit;
    edtTel = new QLineEdit;
    edtCardNo = new QLineEdit;
    edtIDCard = new QLineEdit;
    cbStore = new QComboBox;
    cbClothes = new QComboBox;
    cbService = new QComboBox;
    cbAdjunct = new QComboBox;
    cbPlus = new QComboBox;
    cbClothesType = new QComboBox;
    // Accessories and extra services are searched as contained texts, so a
    // part of a name may be typed too.
    cbAdjunct->setEditable(true);
    cbPlus->setEditable(true);
    for (QComboBox* b : {cbStore, cbClothes, cbService, cbAdjunct, cbPlus, cbClothesType})
        b->setMinimumWidth(130);
    btnQuery = new QPushButton(QStringLiteral("查询"));
    btnExport = new QPushButton(QStringLiteral("导出"));
    grid = new TReportGrid(ClothesQueryColumns(), QString());

    auto* g = new QGridLayout;
    auto* dates = new QHBoxLayout;
    dates->addWidget(cbType);
    dates->addWidget(chkStart);
    dates->addWidget(dtpStart);
    dates->addWidget(new QLabel(QStringLiteral("至")));
    dates->addWidget(chkEnd);
    dates->addWidget(dtpEnd);
    g->addLayout(dates, 0, 0, 1, 2);
    PutCaptioned(g, 0, 1, QStringLiteral("单据状态"), cbSts);
    PutCaptioned(g, 0, 2, QStringLiteral("客户姓名"), edtCstName);
    PutCaptioned(g, 0, 3, QStringLiteral("电    话"), edtTel);
    PutCaptioned(g, 1, 0, QStringLiteral("卡    号"), edtCardNo);
    PutCaptioned(g, 1, 1, QStringLiteral("存放处"), cbStore);
    PutCaptioned(g, 1, 2, QStringLiteral("衣物名称"), cbClothes);
    PutCaptioned(g, 1, 3, QStringLiteral("服    务"), cbService);
    PutCaptioned(g, 2, 0, QStringLiteral("附    件"), cbAdjunct);
    PutCaptioned(g, 2, 1, QStringLiteral("附加服务"), cbPlus);
    PutCaptioned(g, 2, 2, QStringLiteral("衣物类别"), cbClothesType);
    // Fills TClothesSearch::idCard, which is compared with m.sIDCard.
    PutCaptioned(g, 2, 3, QStringLiteral("车牌号"), edtIDCard);
    g->addWidget(btnQuery, 0, 8);
    g->addWidget(btnExport, 1, 8);
    // The empty column after the buttons takes the spare width, which keeps the filters together
    // on the left.
    g->setColumnStretch(9, 1);
    // Controls created without a parent become children of the form through this layout, and are
    // deleted with it.
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(grid, 1);

    // The boxes are filled one after another in a single call, so an exception from one leaves
    // those after it unfilled.
    RunShowingDbError([&] {
        db::Connection& c = dmDatabase->adoCnn;
        // Shows the name and keeps the code beside it as the item's data, which is what Search()
        // reads for this box and the next three.
        FillLookupBox(*cbClothes, c,
                      QStringLiteral("Select sClothesNo, sClothesName from tBas_Clothes order by sClothesNo"),
                      QStringLiteral("sClothesName"), QStringLiteral("sClothesNo"));
        FillLookupBox(*cbService, c,
                      QStringLiteral("Select sServiceNo, sServiceName from tBas_Service order by sServiceNo"),
                      QStringLiteral("sServiceName"), QStringLiteral("sServiceNo"));
        FillLookupBox(*cbStore, c, QStringLiteral("Select * from tBas_Store order by sStkNo"),
                      QStringLiteral("sStkName"), QStringLiteral("sStkNo"));
        FillLookupBox(*cbClothesType, c,
                      QStringLiteral("Select sTypeNo, sTypeName from tBas_ClothesType order by sTypeNo"),
                      QStringLiteral("sTypeName"), QStringLiteral("sTypeNo"));
        // Here and for the extra services no code is given: the search goes by the text itself.
        FillLookupBox(*cbAdjunct, c, QStringLiteral("Select sName from tBas_Dataset where sType = '附件'"),
                      QStringLiteral("sName"));
        FillLookupBox(*cbPlus, c, QStringLiteral("Select sPlusName from tBas_ServicePlus"),
                      QStringLiteral("sPlusName"));
    });
    connect(btnQuery, &QPushButton::clicked, this, &TfrmSal_ClothesQuery::sbQueryClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmSal_ClothesQuery::BitBtn15Click);
}

// Reads the controls as they stand now. Typed texts are trimmed, so a box holding only blanks does
// not filter.
TClothesSearch TfrmSal_ClothesQuery::Search() const
{
    TClothesSearch s;
    s.dateKind = cbType->currentIndex();
    // An unchecked side becomes a null date, whatever the disabled picker still shows.
    s.start = chkStart->isChecked() ? dtpStart->date() : QDate();
    s.end = chkEnd->isChecked() ? dtpEnd->date() : QDate();
    s.state = cbSts->currentIndex();
    s.cstName = edtCstName->text().trimmed();
    s.tel = edtTel->text().trimmed();
    s.cardNo = edtCardNo->text().trimmed();
    s.idCard = edtIDCard->text().trimmed();
    // An item without data gives an empty string, which andEqual() takes as no filter.
    s.stkNo = cbStore->currentData().toString();
    s.clothesNo = cbClothes->currentData().toString();
    s.serviceNo = cbService->currentData().toString();
    s.typeNo = cbClothesType->currentData().toString();
    // The text and not the item's data, because what was typed need not be in the list.
    s.adjunct = cbAdjunct->currentText().trimmed();
    s.plusService = cbPlus->currentText().trimmed();
    return s;
}

// The conditions are written in the dialect of the same connection whose settings the grid
// receives, so the SQL suits the server it runs on.
void TfrmSal_ClothesQuery::sbQueryClick()
{
    grid->start(ClothesQueryPages(Search(), dmDatabase->adoCnn.dialect()), dmDatabase->adoCnn.settings());
}

// Works from the grid and does not read the filters, so a filter changed since the last query has
// no effect on the export.
void TfrmSal_ClothesQuery::BitBtn15Click()
{
    ExportReportGrid(*grid, windowTitle());
}
