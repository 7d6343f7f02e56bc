/*
 * Edits garments: the record's own fields, 26 area texts, an icon and a grid of service prices,
 * with a tree of types and garments to choose from. QBaseInfo holds the current garment, while
 * prices_ holds its price rows outside that dataset. Moving to another garment reloads prices_ and
 * redraws the grid; before a post the grid is read back into prices_ and saved under the garment's
 * number. Saving and deleting adjust the tree's nodes directly instead of rebuilding it. The area
 * texts can also be copied from the shown garment to the others.
 */
#include "counter/backoffice/uBas_Clothes.h"

#include "counter/backoffice/uIconFile.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uMoneyBox.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystBas_ClothesType.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels given to grdPrice. PriceColumns comes last and so equals
// the number of columns, 7.
enum PriceColumn { ColService, ColPrice, ColDiscount, ColSpec, ColFlag, ColBottom, ColTop, PriceColumns };
using clothestree::GarmentNode;
constexpr int NodeKindRole = clothestree::KindRole, NodeKeyRole = clothestree::KeyRole;

// Where each area box sits on the garment picture, the same on both pages.
constexpr int kAreaPos[13][2] = {{83, 30}, {3, 62},    {165, 62}, {51, 78},   {111, 78}, {51, 110}, {113, 110},
                                 {2, 142}, {171, 142}, {43, 178}, {123, 178}, {11, 222}, {155, 222}};

// The outline of a garment's front or back that the area boxes lie over: a
// shirt with its sleeves, the front with its opening and buttons, the back
// with its yoke.
class TGarmentOutline final : public QWidget {
public:
    TGarmentOutline(bool back, QWidget* parent) : QWidget(parent), back_(back) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The points run round the shirt in pixels of the 268 by 290 page and mirror about x =
        // 134: the collar's 104 pairs with 164, the sleeve's 2 with 266.
        const QPointF shirt[] = {{104, 14},  {134, 30}, {164, 14}, {226, 44}, {266, 236}, {224, 250}, {196, 126},
                                 {196, 286}, {72, 286}, {72, 126}, {44, 250}, {2, 236},   {42, 44}};
        QPainterPath path;
        path.addPolygon(QPolygonF(std::begin(shirt), std::end(shirt)));
        path.closeSubpath();
        p.fillPath(path, QColor(0xe8, 0xf0, 0xf8));
        p.setPen(QPen(QColor(0x5a, 0x78, 0x96), 1.5));
        p.drawPath(path);
        if (back_) {
            p.drawLine(QPointF(58, 72), QPointF(210, 72));
            return;
        }
        p.drawLine(QPointF(134, 30), QPointF(134, 286));
        // Draws five buttons, at y = 60, 104, 148, 192 and 236; the next would be at 280, where
        // the loop ends.
        for (int y = 60; y < 280; y += 44)
            p.drawEllipse(QPointF(140, y), 2.5, 2.5);
    }

private:
    bool back_;
};

// Turns a box index into its column name: 0 to 12 are the front, 13 to 25 the back. So 0 gives
// Area1f, 12 gives Area13f, 13 gives Area1b and 25 gives Area13b.
QString areaField(int i) { return QStringLiteral("Area%1%2").arg(i % 13 + 1).arg(i < 13 ? 'f' : 'b'); }

// The garment's columns with its picture, which the table class keeps hidden
// from the lists that do not need it.
tables::TableSchema clothesTable()
{
    return WithColumnShown(counter::TtBas_Clothes::Definition().schema, QStringLiteral("bIcon"));
}

// Fills a box with the text column to show and the value column as each item's data. An empty
// entry without a value comes first, so that nothing need be chosen.
void fillLookup(QComboBox* box, const QString& sql, const char* text, const char* value)
{
    box->clear();
    box->addItem(QString(), QVariant());
    dmDatabase->adoCnn.select(sql, {}, [&](const QSqlQuery& q) {
        box->addItem(db::Connection::readText(q.value(QLatin1String(text))),
                     db::Connection::readText(q.value(QLatin1String(value))));
    });
}

// Zero is shown as an empty cell, and readPrices turns an empty cell back into zero, so a missing
// price survives the round trip.
QString priceText(Currency v) { return v == 0 ? QString() : v.toString(2); }

} // namespace

TfrmBas_Clothes::TfrmBas_Clothes(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBaseInfoBase(owner, functionId, titleText), prices_(dmDatabase->adoCnn)
{
    setObjectName(QStringLiteral("frmBas_Clothes"));
    setWindowTitle(titleText);
    // The icon column has to be made visible here, because dsBaseInfoStateChange draws the picture
    // from this dataset's bIcon field.
    QBaseInfo.SetTable(clothesTable());
    QBaseInfo.SetSQL(QStringLiteral("Select * from tBas_Clothes order by sClothesNo"));

    tvClothesType = new QTreeWidget(Body);
    tvClothesType->setObjectName(QStringLiteral("tvClothesType"));
    tvClothesType->setHeaderHidden(true);
    tvClothesType->setMaximumWidth(180);
    BodyLayout->addWidget(tvClothesType);
    connect(tvClothesType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { SelectNode(n); });
    ui::ChooseByKeys(tvClothesType, [this](const QModelIndex&) { SelectNode(tvClothesType->currentItem()); });

    auto* right = new QWidget(Body);
    auto* rightLayout = new QVBoxLayout(right);
    auto* top = new QHBoxLayout;
    rightLayout->addLayout(top);
    BodyLayout->addWidget(right, 1);

    auto* detail = new QWidget(right);
    auto* panel = new QFormLayout(detail);
    cbType = BindCombo(new QComboBox(detail), QStringLiteral("sClothesType"));
    edtNo = BindEdit(new QLineEdit(detail), QStringLiteral("sClothesNo"));
    edtName = BindEdit(new QLineEdit(detail), QStringLiteral("sClothesName"));
    cbUnit = BindCombo(new QComboBox(detail), QStringLiteral("sUnitName"));
    panel->addRow(QStringLiteral("衣物类别"), cbType);
    panel->addRow(QStringLiteral("衣物编号"), edtNo);
    panel->addRow(QStringLiteral("衣物名称"), edtName);
    panel->addRow(QStringLiteral("计量单位"), cbUnit);
    auto* iconRow = new QHBoxLayout;
    imgIcon = new QLabel(detail);
    imgIcon->setFixedSize(34, 34);
    imgIcon->setFrameShape(QFrame::Box);
    auto* load = new QPushButton(QStringLiteral("装载..."), detail);
    iconRow->addWidget(imgIcon);
    iconRow->addWidget(new QLabel(QStringLiteral("32*32"), detail));
    iconRow->addWidget(load);
    panel->addRow(QStringLiteral("衣物图标"), iconRow);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString file =
            ui::dialogs().openFileName(this, QStringLiteral("选择图片"), QString(), QStringLiteral("图片文件(*.bmp)"));
        if (!file.isEmpty())
            LoadIconFile(file);
    });
    top->addWidget(detail, 1);

    auto* areas = new QWidget(right);
    auto* areasLayout = new QVBoxLayout(areas);
    auto* sides = new QHBoxLayout;
    rbFront = new QRadioButton(QStringLiteral("前"), areas);
    rbBack = new QRadioButton(QStringLiteral("后"), areas);
    rbFront->setChecked(true);
    sides->addWidget(rbFront);
    sides->addWidget(rbBack);
    areasLayout->addLayout(sides);
    pages_ = new QStackedWidget(areas);
    pages_->setFixedSize(268, 290);
    for (int side = 0; side < 2; ++side) {
        auto* page = new TGarmentOutline(side == 1, pages_);
        for (int k = 0; k < 13; ++k) {
            // The box's index, its column and its place all follow from side and k. On the back
            // page k = 2 gives index 15, column Area3b and the position (165, 62), the same place
            // as Area3f on the front.
            auto* box = BindEdit(new QLineEdit(page), areaField(side * 13 + k));
            box->setGeometry(kAreaPos[k][0], kAreaPos[k][1], 54, 18);
            areaBoxes[size_t(side * 13 + k)] = box;
        }
        // Only the back page carries this button, placed under its lowest boxes, which end at y =
        // 240.
        if (side == 1) {
            btnSyncAreas = new QPushButton(QStringLiteral("同步所有衣物"), page);
            btnSyncAreas->setObjectName(QStringLiteral("btnSyncAreas"));
            btnSyncAreas->setGeometry(160, 262, 100, 24);
            connect(btnSyncAreas, &QPushButton::clicked, this, [this] { CopyAreasToOthers(); });
        }
        pages_->addWidget(page);
    }
    areasLayout->addWidget(pages_);
    // The two radio buttons share a parent and exclude each other, so choosing the back also
    // toggles the front one off. One connection therefore serves both directions, and setting
    // rbFront from code turns the page too.
    connect(rbFront, &QRadioButton::toggled, this, [this](bool front) { pages_->setCurrentIndex(front ? 0 : 1); });
    top->addWidget(areas);

    grdPrice = new QTableWidget(0, PriceColumns, right);
    grdPrice->setObjectName(QStringLiteral("grdPrice"));
    grdPrice->setHorizontalHeaderLabels({QStringLiteral("服务"), QStringLiteral("价格"), QStringLiteral("打折否"),
                                         QStringLiteral("特价"), QStringLiteral("调价否"), QStringLiteral("最低价格"),
                                         QStringLiteral("最高价格")});
    grdPrice->verticalHeader()->hide();
    // The seven columns share the grid's width, so none is cut at the right.
    grdPrice->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui::EditByKeys(grdPrice);
    rightLayout->addWidget(grdPrice, 1);

    acFind->setText(QStringLiteral("刷新"));
    acAreas = ToolBar->addAction(QStringLiteral("部位"));
    acAreas->setToolTip(QStringLiteral("把所有衣服同步为此部位设置"));
    connect(acAreas, &QAction::triggered, this, [this] {
        if (ui::messageBox(QStringLiteral("询问"), QStringLiteral("是否同步衣物部位"), ui::Buttons::YesNo,
                           ui::Icon::Warning, this) == ui::Answer::Yes)
            CopyAreasToAll();
    });

    AddRequired(QStringLiteral("sClothesType"), QStringLiteral("衣物类别不能为空，请重新输入！"));
    AddRequired(QStringLiteral("sClothesNo"), QStringLiteral("衣物编号不能为空，请重新输入！"));
    AddRequired(QStringLiteral("sClothesName"), QStringLiteral("衣物名称不能为空，请重新输入！"));
    AddRequired(QStringLiteral("sUnitName"), QStringLiteral("计量单位不能为空，请重新输入！"));

    // A type is shown by its name but kept by its number, which is what clothestree::Fill
    // compares; a unit uses its name for both.
    fillLookup(cbType, QStringLiteral("Select * from tBas_Clothestype"), "sTypeName", "sTypeNo");
    fillLookup(cbUnit, QStringLiteral("select * from tBas_DataSet where sType='计量单位'"), "sName", "sName");
    FormCreate();
    BuildTypeTree();
    // The grid is not bound to the dataset, so it has to be loaded separately, once the controls
    // exist and a current garment can be asked for.
    LoadPriceGrid(QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString());
    dsBaseInfoStateChange();
    resize(900, 620);
}

// Reads both tables once and matches them in memory, instead of asking the database for each type.
// Each node stores its kind and its key, by which the form later finds it. A garment whose type is
// not in the type table gets no node.
void clothestree::Fill(QTreeWidget* tree, db::Connection& c)
{
    tree->clear();
    counter::TtBas_ClothesType types(c);
    counter::TtBas_Clothes garments(c);
    types.LoadRecords();
    garments.LoadRecords();
    for (int i = 0; i < types.Count(); ++i) {
        auto* node = new QTreeWidgetItem(tree, {types.Record(i).sTypeName});
        node->setData(0, KindRole, TypeNode);
        node->setData(0, KeyRole, types.Record(i).sTypeNo);
        for (int k = 0; k < garments.Count(); ++k) {
            if (garments.Record(k).sClothesType != types.Record(i).sTypeNo)
                continue;
            auto* g = new QTreeWidgetItem(node, {garments.Record(k).sClothesName});
            g->setData(0, KindRole, GarmentNode);
            g->setData(0, KeyRole, garments.Record(k).sClothesNo);
        }
    }
}

void TfrmBas_Clothes::BuildTypeTree() { clothestree::Fill(tvClothesType, dmDatabase->adoCnn); }

// Moves the dataset to the garment of the node. A missing node and a type node are ignored, and so
// is any choice during editing, since moving would leave the record being edited.
void TfrmBas_Clothes::SelectNode(QTreeWidgetItem* node)
{
    if (!node || node->data(0, NodeKindRole).toInt() != GarmentNode || QBaseInfo.Editing())
        return;
    // The tree is a snapshot, so a garment deleted elsewhere can still have a node here; the
    // message asks for a refresh.
    if (!QBaseInfo.Locate(QStringLiteral("sClothesNo"), node->data(0, NodeKeyRole)))
        ui::showMessage(QStringLiteral("找不到该衣物，请重刷新"), this);
}

// After a failed load the error is shown, and the grid is still redrawn from whatever prices_
// holds, so that the two agree.
void TfrmBas_Clothes::LoadPriceGrid(const QString& clothesNo)
{
    try {
        prices_.Load(clothesNo);
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
    }
    showPrices();
}

// Rebuilds every cell from prices_, with flags that suit the present state: outside editing
// nothing can be typed or ticked, and the service name can never be changed. Text typed but not
// yet taken over by readPrices is lost.
void TfrmBas_Clothes::showPrices()
{
    // Keeps the filling of cells from being signalled as if the user had changed them.
    const QSignalBlocker block(grdPrice);
    grdPrice->setRowCount(int(prices_.Rows.size()));
    const bool editing = QBaseInfo.Editing();
    for (int r = 0; r < grdPrice->rowCount(); ++r) {
        const TClothesPriceRow& p = prices_.Rows[size_t(r)];
        auto text = [&](int col, const QString& t) {
            auto* item = new QTableWidgetItem(t);
            if (col == ColService || !editing)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (col == ColService)
                item->setBackground(QColor(0xA6, 0xCA, 0xF0));
            grdPrice->setItem(r, col, item);
        };
        auto check = [&](int col, bool on) {
            auto* item = new QTableWidgetItem;
            item->setFlags(editing ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) : Qt::ItemIsEnabled);
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            grdPrice->setItem(r, col, item);
        };
        text(ColService, p.sServiceName);
        text(ColPrice, priceText(p.cPrice));
        check(ColDiscount, p.bDiscount);
        text(ColSpec, priceText(p.cSpecPrice));
        check(ColFlag, p.bPriceFlag);
        text(ColBottom, priceText(p.cButtonPrice));
        text(ColTop, priceText(p.cTopPrice));
    }
}

// Copies the grid into prices_, row r to row r, and stops at the first row with an unreadable
// amount. Rows up to that point have been overwritten by then, which does no harm: the post is
// refused, the typed text stays in the grid, and the next attempt reads every row again.
bool TfrmBas_Clothes::readPrices()
{
    for (int r = 0; r < grdPrice->rowCount() && r < int(prices_.Rows.size()); ++r) {
        TClothesPriceRow& p = prices_.Rows[size_t(r)];
        // An empty cell is no price; any other text must be one amount.
        bool typedOk = true;
        auto num = [&](int col) {
            const QTableWidgetItem* item = grdPrice->item(r, col);
            const QString text = item ? item->text().trimmed() : QString();
            // After one bad cell the rest of the row is not parsed. The cursor thus stays on the
            // first error: with both the price and the lowest price wrong, it rests on the price.
            if (text.isEmpty() || !typedOk)
                return Currency();
            const std::optional<Currency> v = money::ParseTyped(text);
            if (!v) {
                typedOk = false;
                grdPrice->setCurrentCell(r, col);
                grdPrice->setFocus();
            }
            return v.value_or(Currency());
        };
        auto on = [&](int col) {
            return grdPrice->item(r, col) && grdPrice->item(r, col)->checkState() == Qt::Checked;
        };
        p.cPrice = num(ColPrice);
        p.bDiscount = on(ColDiscount);
        p.cSpecPrice = num(ColSpec);
        p.bPriceFlag = on(ColFlag);
        p.cButtonPrice = num(ColBottom);
        p.cTopPrice = num(ColTop);
        if (!typedOk) {
            ui::showMessage(money::TypedError(), this);
            return false;
        }
    }
    return true;
}

// Takes the number from the record at the moment of saving, so the prices of a new garment go
// under the number just entered.
bool TfrmBas_Clothes::SavePrices()
{
    return prices_.Save(QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString());
}

void TfrmBas_Clothes::QBaseInfoAfterInsert()
{
    TfrmBaseInfoBase::QBaseInfoAfterInsert();
    QString first;
    try {
        // Proposes the lowest type number for a new garment; without any type the field is left
        // alone.
        first = db::Connection::readText(
            dmDatabase->adoCnn.scalar(QStringLiteral("Select sTypeNo from tBas_Clothestype order by sTypeNo")));
    } catch (const db::Error&) {
        // No type offered: the required check names the missing type.
    }
    if (!first.isEmpty())
        QBaseInfo.AssignField(QStringLiteral("sClothesType"), first);
    rbFront->setChecked(true);
    // A new garment has no number yet, so the grid is loaded for an empty one instead of keeping
    // the prices of the garment shown before.
    LoadPriceGrid(QString());
}

// The order matters: the base checks come first, then the grid is read into prices_, and only then
// can prices_ be saved. A false result from any step refuses the post.
bool TfrmBas_Clothes::QBaseInfoBeforePost()
{
    if (!TfrmBaseInfoBase::QBaseInfoBeforePost() || !readPrices())
        return false;
    if (!SavePrices()) {
        ui::showMessage(QStringLiteral("保存价格失败！"), this);
        return false;
    }
    return true;
}

// Removes the garment's price rows first, while its number can still be read from the current
// record. If that fails, the deletion of the garment is refused.
bool TfrmBas_Clothes::QBaseInfoBeforeDelete()
{
    if (!TfrmBaseInfoBase::QBaseInfoBeforeDelete())
        return false;
    counter::TtBas_ClothesPrice prices(dmDatabase->adoCnn);
    return prices.DeleteRecords(db::Where(QStringLiteral(" where sClothesNo=:sClothesNo"),
                                          {{"sClothesNo", QBaseInfo.FieldValue(QStringLiteral("sClothesNo"))}}));
}

void TfrmBas_Clothes::QBaseInfoAfterScroll()
{
    TfrmBaseInfoBase::QBaseInfoAfterScroll();
    // No reload during editing, because it would replace prices that have been typed but not
    // saved.
    if (!QBaseInfo.Editing())
        LoadPriceGrid(QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString());
}

void TfrmBas_Clothes::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // Until the constructor has made the icon label there is nothing here to refresh.
    if (!imgIcon)
        return;
    ShowIcon(imgIcon, QBaseInfo.FieldValue(QStringLiteral("bIcon")).toByteArray());
    const bool editing = QBaseInfo.Editing();
    // Both rewrite every garment's areas: they need the form's edit right.
    if (acAreas)
        acAreas->setEnabled(Rights.canEdit);
    if (btnSyncAreas)
        btnSyncAreas->setEnabled(Rights.canEdit);
    // The first price cell's editable flag tells for which state the grid was drawn. It is redrawn
    // only when that state has changed, since showPrices would otherwise throw away what the user
    // has typed.
    if (grdPrice && (grdPrice->rowCount() > 0) &&
        bool(grdPrice->item(0, ColPrice)->flags() & Qt::ItemIsEditable) != editing)
        showPrices();
}

void TfrmBas_Clothes::acModifyExecute()
{
    TfrmBaseInfoBase::acModifyExecute();
    rbFront->setChecked(true);
}

void TfrmBas_Clothes::acSaveExecute()
{
    // Must be read before the base class saves, because a completed save ends the insert state.
    const bool inserting = QBaseInfo.State() == TDataState::Insert;
    TfrmBaseInfoBase::acSaveExecute();
    // Still editing means the save did not go through, so the tree keeps its old content.
    if (QBaseInfo.Editing())
        return;
    const QString no = QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString();
    const QString name = QBaseInfo.FieldValue(QStringLiteral("sClothesName")).toString();
    if (inserting) {
        QTreeWidgetItem* parent = nullptr;
        const QString type = QBaseInfo.FieldValue(QStringLiteral("sClothesType")).toString();
        for (int i = 0; i < tvClothesType->topLevelItemCount() && !parent; ++i)
            if (tvClothesType->topLevelItem(i)->data(0, NodeKeyRole).toString() == type)
                parent = tvClothesType->topLevelItem(i);
        // A garment whose type has no node goes to the top level, so it can still be chosen. It
        // gets the same kind and key as the nodes made by clothestree::Fill.
        auto* node = parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(tvClothesType, {name});
        node->setData(0, NodeKindRole, GarmentNode);
        node->setData(0, NodeKeyRole, no);
        return;
    }
    for (QTreeWidgetItemIterator it(tvClothesType); *it; ++it)
        if ((*it)->data(0, NodeKindRole).toInt() == GarmentNode && (*it)->data(0, NodeKeyRole).toString() == no)
            (*it)->setText(0, name);
}

void TfrmBas_Clothes::acDeleteExecute()
{
    // Number and count are noted beforehand, since after a deletion another record is current. An
    // unchanged count means nothing was deleted, and the node stays.
    const QString no = QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString();
    const int before = QBaseInfo.RecordCount();
    TfrmBaseInfoBase::acDeleteExecute();
    if (QBaseInfo.RecordCount() == before || no.isEmpty())
        return;
    for (QTreeWidgetItemIterator it(tvClothesType); *it; ++it)
        if ((*it)->data(0, NodeKindRole).toInt() == GarmentNode && (*it)->data(0, NodeKeyRole).toString() == no) {
            // Deleting the item also takes it out of the tree; the loop then ends instead of
            // stepping on from it.
            delete *it;
            break;
        }
}

void TfrmBas_Clothes::acCancelExecute()
{
    TfrmBaseInfoBase::acCancelExecute();
    // Typed prices live in the grid and not in the dataset, so cancelling the record does not undo
    // them; loading the stored ones again does.
    if (!QBaseInfo.Editing())
        LoadPriceGrid(QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString());
}

void TfrmBas_Clothes::acFindExecute()
{
    QBaseInfo.Close();
    QBaseInfo.SetSQL(QStringLiteral("Select * from tBas_Clothes order by sClothesNo "));
    try {
        QBaseInfo.Open();
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
    }
    LoadPriceGrid(QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString());
}

void TfrmBas_Clothes::LoadIconFile(const QString& fileName)
{
    TakeIconFile(this, imgIcon, QBaseInfo, fileName, QSize(32, 32));
}

// Takes the texts from the boxes and not from the stored record, so unsaved changes are copied
// too. The names come from areaField, as do the placeholders in areaUpdate, and therefore match.
db::Params TfrmBas_Clothes::areaParams() const
{
    db::Params p;
    for (int i = 0; i < 26; ++i)
        p.push_back({areaField(i), areaBoxes[size_t(i)]->text()});
    return p;
}

namespace {
// Builds "update tBas_Clothes set Area1f=:Area1f,...,Area13b=:Area13b". It has no condition: run
// as it stands it changes every garment, so a caller that wants fewer must append a where clause.
QString areaUpdate()
{
    QStringList sets;
    for (int i = 0; i < 26; ++i)
        sets << QStringLiteral("%1=:%1").arg(areaField(i));
    return QStringLiteral("update tBas_Clothes set ") + sets.join(QLatin1Char(','));
}
} // namespace

// Runs the update without a condition, so the shown garment's own stored areas are set from the
// boxes as well.
void TfrmBas_Clothes::CopyAreasToAll()
{
    if (!Rights.canEdit) {
        ui::showMessage(QStringLiteral("你没有权限"), this);
        return;
    }
    // Without a current garment the boxes hold no reference texts, and copying them would
    // overwrite the areas of every garment.
    if (QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString().isEmpty()) {
        ui::showMessage(QStringLiteral("请选择参照衣物"), this);
        return;
    }
    db::Connection& c = dmDatabase->adoCnn;
    try {
        db::Transaction t(c);
        c.exec(areaUpdate(), areaParams());
        if (!t.commit())
            throw db::Error(db::failureMessage(QStringLiteral("更新失败"), t.failure()));
        ui::showMessage(QStringLiteral("更新成功"), this);
    } catch (const db::Error& e) {
        ui::messageBox(QStringLiteral("数据信息"), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
    }
    BuildTypeTree();
}

// Unlike CopyAreasToAll this leaves the shown garment's row alone; its number is the 27th
// parameter, used only to exclude it.
void TfrmBas_Clothes::CopyAreasToOthers()
{
    if (!Rights.canEdit) {
        ui::showMessage(QStringLiteral("你没有权限"), this);
        return;
    }
    const QString no = QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString();
    if (no.isEmpty()) {
        ui::showMessage(QStringLiteral("请选择要同步的记录"), this);
        return;
    }
    db::Params p = areaParams();
    p.push_back({QStringLiteral("sClothesNo"), no});
    try {
        dmDatabase->adoCnn.exec(areaUpdate() + QStringLiteral(" where sClothesNo<>:sClothesNo"), p);
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
        return;
    }
    ui::showMessage(QStringLiteral("同步成功"), this);
    // The row is noted before the dataset is reopened, to return to the same garment. The update
    // leaves sClothesNo, the sort key, unchanged, so the position still fits. A failure from here
    // on concerns only the reload; the areas are already copied.
    const int row = QBaseInfo.RecNo();
    try {
        QBaseInfo.Open();
        QBaseInfo.MoveTo(row);
    } catch (const db::Error& e) {
        ui::messageBox(ui::applicationTitle(), e.text(), ui::Buttons::Ok, ui::Icon::Critical, this);
    }
}
