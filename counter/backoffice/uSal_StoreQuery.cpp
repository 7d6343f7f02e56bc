/*
 * Lists the garments hanging in the shop, filtered either by the search boxes or by a click in the
 * tree of places and hooks. Both ways fill a TStoreFilter and end in loadGarments, which turns it
 * into a paged query and starts the grid on it. The tree and the boxes are separate filters: a
 * click ignores what the boxes hold, and the query button ignores the tree. The tree and the first
 * unfiltered list are loaded when the form is first shown, the lookup boxes already in the
 * constructor.
 */
#include "counter/backoffice/uSal_StoreQuery.h"

#include "counter/backoffice/uClothesStat_Form.h"
#include "counter/backoffice/uLookupBox.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uHookTree.h"
#include "counter/tables/uSystBas_HangPoint.h"
#include "counter/tables/uSystBas_Store.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/db/Connection.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Adds one condition and its bound value together, so text and parameters stay in step. With
// "c.nHookNo", "nHookNo" and 12 the text gains " and c.nHookNo = :nHookNo" and the parameter
// ":nHookNo" holds 12.
void andEqual(db::Where& w, const char* column, const char* param, const QVariant& value)
{
    w.text += QStringLiteral(" and %1 = :%2").arg(QLatin1String(column), QLatin1String(param));
    db::SetParam(w.params, QLatin1Char(':') + QLatin1String(param), value);
}

} // namespace

db::Where StoreGarmentWhere(const TStoreFilter& f)
{
    // The fixed conditions come first and open the clause, so each optional one can simply start
    // with " and". The aliases c, m and d must match those in the select text this is appended to.
    db::Where w(QStringLiteral(" where c.nTakeFlag <> 1 and m.nIsClose = 0 and c.nHangFlag = 1"));
    if (!f.docNo.isEmpty())
        andEqual(w, "c.sDocNo", "sDocNo", f.docNo);
    if (!f.seqNo.isEmpty())
        andEqual(w, "c.sSeqNo", "sSeqNo", f.seqNo);
    if (!f.clothesNo.isEmpty())
        andEqual(w, "c.sClothesNo", "sClothesNo", f.clothesNo);
    if (!f.serviceNo.isEmpty())
        andEqual(w, "d.sServiceNo", "sServiceNo", f.serviceNo);
    if (!f.stkNo.isEmpty())
        andEqual(w, "c.sStkNo", "sStkNo", f.stkNo);
    // The optional is tested, not the number, so hook 0 would still filter.
    if (f.hookNo)
        andEqual(w, "c.nHookNo", "nHookNo", *f.hookNo);
    return w;
}

const TReportColumns& HangingGarmentColumns()
{
    using Fmt = TReportColumn::Fmt;
    // Built once on the first call; the grid and the query share these columns, so headings and
    // fetched fields cannot drift apart.
    static const TReportColumns c = {
        {QStringLiteral("交易单号"), QStringLiteral("sDocNo"), Fmt::Text, false, 26},
        {QStringLiteral("衣物编号"), QStringLiteral("sSeqNo"), Fmt::Text, false, 26},
        {QStringLiteral("衣物名称"), QStringLiteral("sClothesName"), Fmt::Text, false, 25},
        {QStringLiteral("服务"), QStringLiteral("sServiceName"), Fmt::Text, false, 20},
        {QStringLiteral("颜色"), QStringLiteral("sColorName"), Fmt::Text, false, 20},
        {QStringLiteral("品牌"), QStringLiteral("sBrandName"), Fmt::Text, false, 20},
        {QStringLiteral("存放处"), QStringLiteral("sStkName"), Fmt::Text, false, 20},
        {QStringLiteral("挂衣号"), QStringLiteral("nHookNo"), Fmt::Int, false, 14},
    };
    return c;
}

TReportQuery HangingGarmentPages(const TStoreFilter& f)
{
    const db::Where w = StoreGarmentWhere(f);
    TReportQuery q;
    q.select = counter::TtSal_Clothes::Definition().schema.selectText() + w.text;
    // The text carries only placeholders, so the parameters have to travel with it.
    q.params = w.params;
    // A garment on a hook always has its place and hook number.
    q.keys = {{QStringLiteral("c.sStkNo"), QStringLiteral("sStkNo")},
              {QStringLiteral("c.nHookNo"), QStringLiteral("nHookNo")},
              {QStringLiteral("c.sDocNo"), QStringLiteral("sDocNo")},
              {QStringLiteral("c.sSeqNo"), QStringLiteral("sSeqNo")}};
    q.columns = HangingGarmentColumns();
    return q;
}

TReportRows QueryHangingGarments(db::Connection& c, const TStoreFilter& f)
{
    // Runs the same query as the grid but returns the rows as maps, so both give the same garments
    // and fields.
    return SelectReportTable(c, HangingGarmentPages(f)).toMaps();
}

TfrmSal_StoreQuery::TfrmSal_StoreQuery(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), stores_(std::make_unique<counter::TtBas_Store>(dmDatabase->adoCnn)),
      hooks_(std::make_unique<counter::TtBas_HangPoint>(dmDatabase->adoCnn))
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmSal_StoreQuery"));
    setWindowTitle(QStringLiteral("衣物存放查询"));
    resize(1080, 620);
    tvStk = new QTreeWidget;
    tvStk->setHeaderHidden(true);
    edtDocNo = new QLineEdit;
    edtSeqNo = new QLineEdit;
    cbClothes = new QComboBox;
    cbService = new QComboBox;
    for (QComboBox* b : {cbClothes, cbService})
        b->setMinimumWidth(140);
    btnQuery = new QPushButton(QStringLiteral("查询"));
    btnClose = new QPushButton(QStringLiteral("退出"));
    grid = new TReportGrid(HangingGarmentColumns(), QString());

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("单    号")), 0, 0);
    boxes->addWidget(edtDocNo, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("衣物编号")), 0, 2);
    boxes->addWidget(edtSeqNo, 0, 3);
    boxes->addWidget(new QLabel(QStringLiteral("衣物名称")), 1, 0);
    boxes->addWidget(cbClothes, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("服   务")), 1, 2);
    boxes->addWidget(cbService, 1, 3);
    boxes->addWidget(btnQuery, 0, 4);
    boxes->addWidget(btnClose, 1, 4);
    boxes->setColumnStretch(5, 1);
    auto* right = new QWidget;
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addLayout(boxes);
    rv->addWidget(grid, 1);
    auto* split = new QSplitter;
    split->addWidget(tvStk);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({170, 910});
    auto* v = new QVBoxLayout(this);
    v->addWidget(split);

    // A failing lookup query is reported here and the form still opens; the tree and the tag and
    // order boxes do not depend on these lists.
    RunShowingDbError([&] {
        FillLookupBox(*cbClothes, dmDatabase->adoCnn,
                      QStringLiteral("Select sClothesNo, sClothesName from tBas_Clothes order by sClothesNo"),
                      QStringLiteral("sClothesName"), QStringLiteral("sClothesNo"));
        FillLookupBox(*cbService, dmDatabase->adoCnn,
                      QStringLiteral("Select sServiceNo, sServiceName from tBas_Service order by sServiceNo"),
                      QStringLiteral("sServiceName"), QStringLiteral("sServiceNo"));
    });
    connect(btnQuery, &QPushButton::clicked, this, &TfrmSal_StoreQuery::sbQueryClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvStk, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { tvStkClick(item); });
    // Enter on a place or hook lists its garments, as a click does.
    ui::ChooseByKeys(tvStk, [this](const QModelIndex&) { tvStkClick(tvStk->currentItem()); });
}

// Defined here, where the two table classes are complete; the header only declares them, and
// unique_ptr needs the full type to delete its object.
TfrmSal_StoreQuery::~TfrmSal_StoreQuery() = default;

void TfrmSal_StoreQuery::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // A show event comes again whenever the form is hidden and reshown; the flag keeps a later one
    // from rebuilding the tree and replacing the list.
    if (shown_)
        return;
    shown_ = true;
    // Hooks by number under their place, so the tree reads in order.
    if (RunShowingDbError([&] {
            stores_->LoadRecords({QStringLiteral(" order by sStkNo"), {}});
            hooks_->LoadRecords({QStringLiteral(" order by sStkNo, nHookNo"), {}});
        }))
        BuildHookTree(*tvStk, *stores_, *hooks_);
    // Stands outside the check above, so the full list is requested even when the tree could not
    // be loaded.
    loadGarments({});
}

TStoreFilter TfrmSal_StoreQuery::Search() const
{
    // Place and hook stay unset here, so this search covers every place. A box without a selection
    // gives an invalid value, which becomes an empty text and adds no condition.
    TStoreFilter f;
    f.docNo = edtDocNo->text().trimmed();
    f.seqNo = edtSeqNo->text().trimmed();
    f.clothesNo = cbClothes->currentData().toString();
    f.serviceNo = cbService->currentData().toString();
    return f;
}

void TfrmSal_StoreQuery::sbQueryClick() { loadGarments(Search()); }

void TfrmSal_StoreQuery::tvStkClick(QTreeWidgetItem* item)
{
    // The key handler passes the current item, which is null when nothing in the tree is current.
    if (!item)
        return;
    TStoreFilter f;
    f.stkNo = item->data(0, HookTreeStkRole).toString();
    const QVariant hook = item->data(0, HookTreeHookRole);
    // An item without hook data stands for the whole place. Validity is checked because toInt
    // would turn missing data into 0 and search for hook 0.
    if (hook.isValid())
        f.hookNo = hook.toInt();
    loadGarments(f);
}

void TfrmSal_StoreQuery::loadGarments(const TStoreFilter& f)
{
    grid->start(HangingGarmentPages(f), dmDatabase->adoCnn.settings());
}
