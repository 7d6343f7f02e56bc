/*
 * Shows the price lines of garments per service in a table form that is set up from one static
 * description, with a garment tree beside the grid. A click in the tree replaces the query of the
 * grid: a garment node asks for that garment's lines, a type node for the lines of its garments.
 * The garment chosen last is kept and goes into each new line, so lines can be entered in a row
 * for it. The buttons open the neighbouring forms and afterwards read again the list that depends
 * on them.
 */
#include "counter/backoffice/uBas_ClothesPrice.h"

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/backoffice/uBas_Clothes.h"
#include "counter/backoffice/uIconFile.h"
#include "counter/core/uDatabase.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The names come with the lines for the grid; they are never written.
const char* const kLines = "Select p.*, c.sClothesName, s.sServiceName from tBas_ClothesPrice p "
                           "left join tBas_Clothes c on p.sClothesNo=c.sClothesNo "
                           "left join tBas_Service s on p.sServiceNo=s.sServiceNo";

TTableFormBox box(const char* caption, const char* field, TTableFormBox::Kind kind = TTableFormBox::Edit)
{
    return TTableFormBox::Of(caption, field, kind);
}

const auto lookup = TTableFormBox::LookupOf;

} // namespace

// The lambda runs on the first call and its result is kept, so later calls return the same object.
// Being static, it can be called in the initializer list of the constructor, before the form
// itself exists.
const TTableFormDesc& TfrmBas_ClothesPrice::Description()
{
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmBas_ClothesPrice");
        f.table = WithColumnShown(counter::TtBas_ClothesPrice::Definition().schema, QStringLiteral("nDefault"));
        f.sql = QString::fromLatin1(kLines);
        f.grid = {{QStringLiteral("衣物名称"), QStringLiteral("sClothesName"), 90},
                  {QStringLiteral("服务"), QStringLiteral("sServiceName"), 70},
                  {QStringLiteral("单价"), QStringLiteral("cPrice"), 60},
                  {QStringLiteral("特价"), QStringLiteral("cSpecPrice"), 60},
                  {QStringLiteral("可打折"), QStringLiteral("nDiscountMk"), 50},
                  {QStringLiteral("可调否"), QStringLiteral("nPriceFlag"), 50},
                  {QStringLiteral("最低价格"), QStringLiteral("cBottomPrice"), 60},
                  {QStringLiteral("最高价格"), QStringLiteral("cTopPrice"), 60}};
        TTableFormBox garment =
            lookup("衣物", "sClothesNo", "Select * from tBas_Clothes", "sClothesName", "sClothesNo");
        TTableFormBox service =
            lookup("服务", "sServiceNo", "Select * from tBas_Service", "sServiceName", "sServiceNo");
        f.boxes = {garment,
                   service,
                   box("单价", "cPrice"),
                   box("特价", "cSpecPrice"),
                   box("最低价格", "cBottomPrice"),
                   box("最高价格", "cTopPrice"),
                   box("可打折否", "nDiscountMk", TTableFormBox::Check),
                   box("价格可调否", "nPriceFlag", TTableFormBox::Check)};
        f.required = {{QStringLiteral("sClothesNo"), QStringLiteral("衣物不能为空，请重新输入！")},
                      {QStringLiteral("sServiceNo"), QStringLiteral("服务不能为空，请重新输入！")}};
        // nDefault, cExaPrice and fSpecRate have no box on this form, so a new line gets its
        // values for them here. The two marks do have check boxes and merely start unticked.
        f.newRow = {{QStringLiteral("nDiscountMk"), 0},
                    {QStringLiteral("nPriceFlag"), 0},
                    {QStringLiteral("nDefault"), 0},
                    {QStringLiteral("cExaPrice"), 0},
                    {QStringLiteral("fSpecRate"), 100}};
        f.showFind = true;
        return f;
    }();
    return d;
}

TfrmBas_ClothesPrice::TfrmBas_ClothesPrice(QWidget* owner, int functionId, const QString& titleText)
    : TfrmTableForm(owner, functionId, titleText, Description())
{
    tvClothes = new QTreeWidget(Body);
    tvClothes->setObjectName(QStringLiteral("tvClothes"));
    tvClothes->setHeaderHidden(true);
    tvClothes->setMaximumWidth(180);
    // Position 0 places the tree ahead of whatever the base class has already put into the body.
    BodyLayout->insertWidget(0, tvClothes);
    auto* buttons = new QHBoxLayout;
    btnClothesType = new QPushButton(QStringLiteral("衣物类别"), this);
    btnClothes = new QPushButton(QStringLiteral("衣物设置"), this);
    btnService = new QPushButton(QStringLiteral("服务类别"), this);
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    for (QPushButton* b : {btnClothesType, btnClothes, btnService, btnExport}) {
        // In a dialog an auto-default button would react to Enter pressed in one of the boxes and
        // open a form or an export by accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    Panel()->addRow(buttons);
    BuildTypeTree();
    connect(tvClothes, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvClothesClick(node); });
    // The key route passes the tree's current item, which may be null; tvClothesClick takes that
    // as nothing chosen.
    ui::ChooseByKeys(tvClothes, [this](const QModelIndex&) { tvClothesClick(tvClothes->currentItem()); });
    // The root nodes of the tree are the garment types, so the tree is filled again once the type
    // form has returned.
    connect(btnClothesType, &QPushButton::clicked, this, [this] {
        openForm("acClothesType");
        BuildTypeTree();
    });
    connect(btnClothes, &QPushButton::clicked, this, [this] {
        openForm("acClothes");
        // The garment box offers a list read earlier; garments entered in the other form appear in
        // it only after a reload. The service button does the same for its own box.
        ReloadLookup(QStringLiteral("sClothesNo"));
    });
    connect(btnService, &QPushButton::clicked, this, [this] {
        openForm("acService");
        ReloadLookup(QStringLiteral("sServiceNo"));
    });
    connect(btnExport, &QPushButton::clicked, this,
            [this] { dmDatabase->SaveGridAsXls(QStringLiteral("衣物价格"), *Grid()); });
    FitGridColumns(); // with the buttons added to the boxes
    // At least 860 wide, but more when the contents ask for it: a minimum hint of 900 gives 900,
    // one of 700 gives 860.
    resize(std::max(860, minimumSizeHint().width()), 460);
}

void TfrmBas_ClothesPrice::BuildTypeTree()
{
    // Fill throws db::Error on a failing query. The constructor calls this method too, so the
    // error is dealt with here and the form still comes up.
    RunShowingDbError([&] { clothestree::Fill(tvClothes, QBaseInfo.Connection()); });
}

void TfrmBas_ClothesPrice::tvClothesClick(QTreeWidgetItem* node)
{
    // The null test comes first because the keys may deliver no node. The question about unsaved
    // changes is asked only during an edit, and a refusal leaves before the query or garment_ is
    // touched, so the edited row stays as it was.
    if (!node || (QBaseInfo.Editing() && !AskSaveChanges()))
        return;
    const QString key = node->data(0, clothestree::KeyRole).toString();
    const bool garment = node->data(0, clothestree::KindRole).toInt() == clothestree::GarmentNode;
    // A type node clears the garment chosen before; otherwise a line added under the type would
    // silently get that old garment.
    garment_ = garment ? key : QString();
    // Both branches start from the same select and add a condition, with the key bound as a
    // parameter. For a garment node with key 0012 only lines with that sClothesNo come back; for a
    // type node with key 03 the subselect first collects the garments of type 03.
    if (garment)
        QBaseInfo.SetSQL(QString::fromLatin1(kLines) + QStringLiteral(" where p.sClothesNo=:sClothesNo"),
                         {{QStringLiteral("sClothesNo"), key}});
    else
        QBaseInfo.SetSQL(QString::fromLatin1(kLines) +
                             QStringLiteral(" where p.sClothesNo in (select sClothesNo from tBas_Clothes "
                                            "where sClothesType=:sTypeNo)"),
                         {{QStringLiteral("sTypeNo"), key}});
    RunShowingDbError([&] { QBaseInfo.Open(); });
}

void TfrmBas_ClothesPrice::QBaseInfoAfterInsert()
{
    // The base class goes first, so that the chosen garment is assigned on top of the row it has
    // prepared. With no garment chosen the box is left to the user, and the required rule for
    // sClothesNo asks for it.
    TfrmTableForm::QBaseInfoAfterInsert();
    if (!garment_.isEmpty())
        QBaseInfo.AssignField(QStringLiteral("sClothesNo"), garment_);
}

// Finds the form by its action name in the shared table of back office forms. The name must match
// an entry exactly, including case; a name found nowhere opens nothing and gives no message.
void TfrmBas_ClothesPrice::openForm(const char* action)
{
    for (const TBackOfficeForm& f : BackOfficeForms())
        if (QLatin1String(f.action) == QLatin1String(action))
            OpenBackOfficeForm(f, this);
}
