// The back-office forms: each opens under its right and is refused without
// it; the table editor pattern and the code lists on both engines.

#include "counter/backoffice/uBackOfficeForms.h"
#include "counter/backoffice/uBas_ClothesPrice.h"
#include "counter/backoffice/uBas_DataSet.h"
#include "counter/backoffice/uSys_Corporation.h"
#include "counter/backoffice/uSys_Employee.h"
#include "counter/core/uTableForm.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

using rightstest::RightsDbTest;

namespace {

// Drives the back-office forms without a clerk: forms are taken from the BackOfficeForms table by
// action or built directly, filled through their boxes and actions, and judged by the rows they
// leave in the database and the messages they show. Modal forms are answered by handlers queued in
// dialogs beforehand, and the recorded messages have to be cleared between cases, or an older one
// would satisfy a later check. Tests open forms either through a grant to group 1 or as super
// user. BackOfficeTest brings the database and the helpers, OperatorFormTest adds those for
// passwords, and both suites run on both engines.
const TBackOfficeForm& formOf(const char* action)
{
    for (const TBackOfficeForm& f : BackOfficeForms())
        if (QLatin1String(f.action) == QLatin1String(action))
            return f;
    throw std::runtime_error(action);
}

class BackOfficeTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it must be checked
        // before the database is touched here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The group that grant(1, ...) gives rights to, and that the operator test picks as a
        // role.
        addGroup(1);
    }
    // Reads the first value of any query as a number, so it also serves for single columns such as
    // nFlag or fID.
    int count(const QString& sql, const db::Params& p = {}) { return db::Connection::readInt(db().scalar(sql, p)); }
    // setText alone does not raise editingFinished, so the signal is sent by hand, as if the clerk
    // had left the box. The ASSERT ends only this helper; the calling test goes on.
    static void type(QWidget* w, const QString& text)
    {
        auto* e = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(e, nullptr);
        e->setText(text);
        emit e->editingFinished();
    }
};

TEST_P(BackOfficeTest, EveryFormOpensUnderItsRightAndIsRefusedWithoutIt)
{
    for (const TBackOfficeForm& f : BackOfficeForms()) {
        SCOPED_TRACE(f.action);
        // The function is made known but not yet granted, so the first opening must fail for want
        // of the right.
        addFunction(f.functionId);
        dialogs.messages.clear();
        EXPECT_FALSE(OpenBackOfficeForm(f, nullptr));
        EXPECT_TRUE(dialogs.shown(QStringLiteral("你没权限")));

        grant(1, f.functionId, true);
        QString title;
        // Queued before the form opens, since the opening call returns only after the dialog is
        // closed. The title stays empty if no dialog ran, so the comparison with the caption also
        // proves that the handler was used.
        dialogs.modalHandlers.push_back([&](QDialog& d) {
            title = d.windowTitle();
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(OpenBackOfficeForm(f, nullptr));
        EXPECT_EQ(title, f.caption);
    }
}

// Each form as the clerk sees it on the counter's 1366x768 screen: every
// button and caption shown whole.
TEST_P(BackOfficeTest, EveryFormFitsTheCounterScreen)
{
    // A super user needs no grant, so making the function known is enough to open each form.
    IsSuperUser = true;
    for (const TBackOfficeForm& f : BackOfficeForms()) {
        addFunction(f.functionId);
        dialogs.modalHandlers.push_back([&](QDialog& d) {
            // Named, so that the bytes behind constData() live until the call is over.
            const QByteArray name = QByteArray(f.action) + ".png";
            testsupport::expectShownWhole(d, name.constData());
            return int(QDialog::Rejected);
        });
        OpenBackOfficeForm(f, nullptr);
    }
}

TEST_P(BackOfficeTest, EveryRightOfAGroupIsInSightWithoutScrolling)
{
    IsSuperUser = true;
    addFunction(formOf("acRight").functionId);
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        // The layout is worked out when the dialog is shown; before that the scroll range would
        // say nothing.
        d.show();
        auto* grid = d.findChild<QTableWidget*>();
        // ASSERT can't be used in a handler that returns an int, so the null check is repeated
        // with an if.
        EXPECT_NE(grid, nullptr);
        if (grid) {
            // A scroll range ending at 0 means that all columns fit into the view.
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        }
        return int(QDialog::Rejected);
    });
    OpenBackOfficeForm(formOf("acRight"), nullptr);
}

TEST_P(BackOfficeTest, PriceGridsShowTheirColumnsWhole)
{
    IsSuperUser = true;
    const std::pair<const char*, const char*> grids[] = {
        {"acClothesPrice", "grdBaseInfo"}, {"acCardType", "grdBaseInfo"}, {"acClothes", "grdPrice"}};
    for (const auto& [action, gridName] : grids) {
        SCOPED_TRACE(action);
        const QString gridObject = QString::fromLatin1(gridName);
        addFunction(formOf(action).functionId);
        bool seen = false;
        dialogs.modalHandlers.push_back([&](QDialog& d) {
            d.show();
            // Lets posted layout and resize events run before the scroll range is read.
            QCoreApplication::processEvents();
            auto* grid = d.findChild<QTableView*>(gridObject);
            EXPECT_NE(grid, nullptr);
            if (grid) {
                EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
            }
            // Without this limit a form could pass by growing wider than the counter's screen.
            EXPECT_LE(d.width(), 1366);
            seen = true;
            return int(QDialog::Rejected);
        });
        OpenBackOfficeForm(formOf(action), nullptr);
        // The checks sit inside the handler; if the form never opened, none of them would run and
        // the case would pass unnoticed.
        EXPECT_TRUE(seen);
    }
}

// Types one new row into each form, saves it, and counts what reached the table. A row that is
// refused must leave a message and nothing in the table; a saved one must leave exactly one row
// and no message.
TEST_P(BackOfficeTest, TableFormSavesTheRowAndRefusesMissingAndDuplicateValues)
{
    IsSuperUser = true;
    // The shelf and the garment that later rows refer to by their codes A and G1.
    db().exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName) values('A','一号架')"));
    db().exec(QStringLiteral("insert into tBas_Clothes(sClothesNo,sClothesName,sClothesType,sUnitName) "
                             "values('G1','西装','T1','件')"));
    struct Case {
        const char* action;
        std::vector<std::pair<const char*, const char*>> typed; // field, text
        const char* message;                                    // expected refusal; nullptr: saved
        const char* check;                                      // with :k, counts the saved row
        // Bound to :k in the check, and shown in the trace to tell the cases of one form apart.
        const char* key;
    };
    // The order counts, because the cases share one database: the duplicates need the 01 and S1
    // saved before them, and the garment price uses service S1. Duplicates are looked up by name,
    // since their number does exist, in the earlier row. Several checks also name columns that
    // were not typed, which must get their defaults, such as fSpecRate=100. A card type number of
    // "x" is no number and is refused as empty.
    const Case cases[] = {
        {"acClothesType",
         {{"sTypeNo", "01"}, {"sTypeName", "上衣"}, {"sStkNo", "A"}},
         nullptr,
         "select count(*) from tBas_ClothesType where sTypeNo=:k and sStkNo='A'",
         "01"},
        {"acClothesType",
         {{"sTypeNo", "02"}, {"sTypeName", "裤子"}},
         nullptr,
         "select count(*) from tBas_ClothesType where sTypeNo=:k and sStkNo is null",
         "02"},
        {"acClothesType",
         {{"sTypeNo", "03"}},
         "类别名称不能为空，请重新输入！",
         "select count(*) from tBas_ClothesType where sTypeNo=:k",
         "03"},
        {"acClothesType",
         {{"sTypeNo", "01"}, {"sTypeName", "重复"}},
         "类别编号重复，请重新输入",
         "select count(*) from tBas_ClothesType where sTypeName=:k",
         "重复"},
        {"acService",
         {{"sServiceNo", "S1"}, {"sServiceName", "干洗"}, {"nDays1", "12"}, {"fSpeed1", "150"}},
         nullptr,
         "select count(*) from tBas_Service where sServiceNo=:k and nDays1=12 and fSpeed1=150",
         "S1"},
        {"acService",
         {{"sServiceNo", "S1"}, {"sServiceName", "重名"}},
         "服务编号重复，请重新输入",
         "select count(*) from tBas_Service where sServiceName=:k",
         "重名"},
        {"acService",
         {{"sServiceName", "水洗"}},
         "服务编号不能为空，请重新输入！",
         "select count(*) from tBas_Service where sServiceName=:k",
         "水洗"},
        {"acServicePlus",
         {{"sPlusNo", "P1"}, {"sPlusName", "去渍"}, {"cPrice", "5.5"}},
         nullptr,
         "select count(*) from tBas_ServicePlus where sPlusNo=:k and cPrice=5.5",
         "P1"},
        {"acCardType",
         {{"nTypeNo", "3"}, {"sTypeName", "金卡"}, {"cCost", "10"}},
         nullptr,
         "select count(*) from tCst_CardType where sTypeName=:k and nTypeNo=3 and nUnit=0 and nNewCard=0 and "
         "nModifyAmt=0 and nHanged=0 and nShopShare=0",
         "金卡"},
        {"acCardType",
         {{"nTypeNo", "x"}, {"sTypeName", "银卡"}},
         "卡类型不能为空，请重新输入！",
         "select count(*) from tCst_CardType where sTypeName=:k",
         "银卡"},
        {"acClothesPrice",
         {{"sClothesNo", "G1"}, {"sServiceNo", "S1"}, {"cPrice", "15"}},
         nullptr,
         "select count(*) from tBas_ClothesPrice where sClothesNo=:k and sServiceNo='S1' and cPrice=15 and "
         "cExaPrice=0 and fSpecRate=100 and nDefault=0",
         "G1"},
        {"acClothesPrice",
         {{"sServiceNo", "S1"}, {"cPrice", "9"}},
         "衣物不能为空，请重新输入！",
         "select count(*) from tBas_ClothesPrice where cPrice=9",
         "-"},
        {"acTicketType",
         {{"nTypeNo", "1"}, {"sTypeName", "百元券"}, {"cBaseMoney", "90"}, {"cFreeCost", "100"}},
         nullptr,
         "select count(*) from tBas_TicketType where sTypeName=:k and cBaseMoney=90 and cFreeCost=100",
         "百元券"},
        {"acCustomerType",
         {{"sTypeName", "普通"}},
         "编号不能为空，请重新输入！",
         "select count(*) from tCst_CustomerType where sTypeName=:k",
         "普通"},
        {"acShopInfo",
         {{"sShopNo", "01"}, {"sShopName", "总店"}},
         nullptr,
         "select count(*) from tBas_ShopInfo where sShopNo=:k and nWashMk=0",
         "01"},
        {"acShopInfo",
         {{"sShopNo", "01"}, {"sShopName", "重店"}},
         "店号重复，请重新输入",
         "select count(*) from tBas_ShopInfo where sShopName=:k",
         "重店"},
        {"acServicePlus",
         {{"sPlusNo", "P2"}},
         "名称不能为空，请重新输入！",
         "select count(*) from tBas_ServicePlus where sPlusNo=:k",
         "P2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action + std::string(" ") + c.key);
        const TBackOfficeForm& f = formOf(c.action);
        std::unique_ptr<TfrmBase> base(f.create(nullptr));
        // The cast is unchecked, so an action may stand in the table only if its form is a
        // TfrmTableForm.
        auto* frm = static_cast<TfrmTableForm*>(base.get());
        dialogs.messages.clear();
        frm->acNew->trigger();
        for (const auto& [field, text] : c.typed) {
            QWidget* box = frm->Box(QString::fromLatin1(field));
            ASSERT_NE(box, nullptr) << field;
            // List boxes are set by the stored code, not by the text they show. A code missing
            // from the list gives index -1, which leaves the box without a choice.
            if (auto* combo = qobject_cast<QComboBox*>(box))
                combo->setCurrentIndex(combo->findData(QString::fromUtf8(text)));
            else
                type(box, QString::fromUtf8(text));
        }
        frm->acSave->trigger();
        const int saved = count(QString::fromLatin1(c.check), {{"k", QString::fromUtf8(c.key)}});
        if (c.message) {
            EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.message))) << dialogs.texts().size();
            EXPECT_EQ(saved, 0);
            // After a refusal the form still holds the unsaved row; cancelling drops it before the
            // form is destroyed.
            frm->acCancel->trigger();
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_EQ(saved, 1);
            // Back in Browse, the row is posted and no edit is left open.
            EXPECT_EQ(frm->QBaseInfo.State(), TDataState::Browse);
        }
    }
}

// A card type whose list columns were never set (as the demo's are) shows
// each list at its 0 choice and saves the 0 it shows; its amounts never set
// show as every amount does, "0.00", in the boxes and the grid.
TEST_P(BackOfficeTest, CardTypeListsNeverSetReadAndSaveAsZero)
{
    IsSuperUser = true;
    // Written past the form, so that the nulls get into the table. nHanged=1 is the
    // counterexample: a value that was set must be shown as it is and survive the save.
    db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo, sTypeName, nUnit, nDateType, nType, nNewCard, "
                             "nModifyAmt, nHanged) values(1, '普通卡', null, null, null, null, null, 1)"));
    // The form is made after the insert so that it loads this row.
    std::unique_ptr<TfrmBase> base(formOf("acCardType").create(nullptr));
    auto* frm = static_cast<TfrmTableForm*>(base.get());
    const struct {
        const char* field;
        const char* shown;
    } lists[] = {{"nUnit", "无限期"},          {"nDateType", "超期无法消费"},     {"nType", "磁卡"},
                 {"nNewCard", "店员可以发行"}, {"nModifyAmt", "充值时可修改金额"}, {"nHanged", "不可挂失"}};
    for (const auto& l : lists) {
        auto* box = qobject_cast<QComboBox*>(frm->Box(QString::fromLatin1(l.field)));
        ASSERT_NE(box, nullptr) << l.field;
        EXPECT_EQ(box->currentText(), QString::fromUtf8(l.shown)) << l.field;
    }
    for (const char* amount : {"cCost", "cInputCash", "cFreeCost"}) {
        auto* box = qobject_cast<QLineEdit*>(frm->Box(QString::fromLatin1(amount)));
        ASSERT_NE(box, nullptr) << amount;
        EXPECT_EQ(box->text(), QStringLiteral("0.00")) << amount;
        EXPECT_EQ(frm->QBaseInfo.DisplayText(0, QString::fromLatin1(amount)), QStringLiteral("0.00")) << amount;
    }
    // Only the name is changed; the lists are not touched, so zeros in the table come from the
    // save itself.
    frm->acModify->trigger();
    type(frm->Box(QStringLiteral("sTypeName")), QStringLiteral("银卡"));
    frm->acSave->trigger();
    // In SQL null=0 does not match, so the row is counted only if each null has really become 0.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tCst_CardType where sTypeName='银卡' and nUnit=0 and "
                                   "nDateType=0 and nType=0 and nNewCard=0 and nModifyAmt=0 and nHanged=1")),
              1);
}

TEST_P(BackOfficeTest, CodeListNumbersAreUniqueWithinTheirListOnly)
{
    IsSuperUser = true;
    TfrmBas_DataSet frm(nullptr, 1001, QStringLiteral("代码设置"));
    struct Case {
        const char* list;
        const char* id;
        const char* name;
        bool saved;
    };
    // Run in this order on one form: colour 1 is saved beside brand 1, and the second colour 1
    // then clashes with the first.
    const Case cases[] = {
        {"品牌", "1", "甲牌", true},
        {"颜色", "1", "红", true},  // the same number in another list
        {"颜色", "1", "蓝", false}, // refused in its own list
        {"计量单位", "1", "件", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + c.name);
        dialogs.messages.clear();
        frm.SelectList(QString::fromUtf8(c.list));
        frm.acNew->trigger();
        type(frm.edtID, QString::fromLatin1(c.id));
        type(frm.edtName, QString::fromUtf8(c.name));
        frm.acSave->trigger();
        EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_DataSet where sType=:t and sName=:n"),
                        {{"t", QString::fromUtf8(c.list)}, {"n", QString::fromUtf8(c.name)}}),
                  c.saved ? 1 : 0);
        // Compares both ways: the message must come with a refusal and must not come with a save.
        EXPECT_EQ(dialogs.shown(QStringLiteral("编号重复，请重新输入")), !c.saved);
        // Leaves the refused row, so that the next case can switch lists and start a new one.
        if (!c.saved)
            frm.acCancel->trigger();
    }
    // A new unit is a counted unit; the unit kind shows for units only.
    EXPECT_EQ(count(QStringLiteral("select nFlag from tBas_DataSet where sType='计量单位'")), 0);
    // The form itself is never shown, so isVisible() would be false for every box; isHidden()
    // tells whether the box was hidden on purpose. The units are still selected from the last
    // case.
    EXPECT_FALSE(frm.cbUnitKind->isHidden());
    frm.SelectList(QStringLiteral("瑕疵"));
    EXPECT_TRUE(frm.cbUnitKind->isHidden());
    // The other lists have rows by now, so 0 shows that the grid holds the selected list only.
    EXPECT_EQ(frm.QBaseInfo.RecordCount(), 0);

    // An empty name is refused.
    dialogs.messages.clear();
    frm.acNew->trigger();
    type(frm.edtID, QStringLiteral("2"));
    frm.acSave->trigger();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("名称不能为空，请重新输入！")));
    // The refused row stays open for the clerk to complete.
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Insert);
}

TEST_P(BackOfficeTest, CodeListIconsHaveTheSizeOfTheirList)
{
    IsSuperUser = true;
    QTemporaryDir folder;
    // Writes a plain bitmap of the wanted size and returns its path; the folder removes the files
    // when the test ends.
    const auto picture = [&](int w, int h) {
        const QString file = folder.filePath(QStringLiteral("%1x%2.bmp").arg(w).arg(h));
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(file, "BMP");
        return file;
    };
    TfrmBas_DataSet frm(nullptr, 1001, QStringLiteral("代码设置"));
    struct Case {
        const char* list;
        int w, h;
        bool stored;
    };
    // The same 32x32 picture is refused for brands and taken for colours, so the size is judged by
    // the list that is selected.
    const Case cases[] = {
        {"品牌", 32, 32, false},
        {"品牌", 60, 30, true},
        {"颜色", 32, 32, true},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + std::to_string(c.w));
        dialogs.messages.clear();
        frm.SelectList(QString::fromUtf8(c.list));
        EXPECT_FALSE(frm.pnlIcon->isHidden());
        frm.acNew->trigger();
        // Counts on across the lists: the icon is read back by nID alone, and numbers are unique
        // only within one list.
        type(frm.edtID, QString::number(++id));
        type(frm.edtName, QStringLiteral("名%1").arg(id));
        frm.LoadIconFile(picture(c.w, c.h));
        EXPECT_EQ(dialogs.shown(QStringLiteral("图标规格不对")), !c.stored);
        frm.acSave->trigger();
        const QByteArray icon =
            db().scalar(QStringLiteral("select bIcon from tBas_DataSet where nID=:i"), {{"i", id}}).toByteArray();
        // Bytes that are no picture give an empty image of size 0x0. For the refused 32x32 brand
        // icon the row is saved all the same, but without an icon.
        EXPECT_EQ(QImage::fromData(icon).size(), c.stored ? QSize(c.w, c.h) : QSize(0, 0));
    }
    frm.SelectList(QStringLiteral("瑕疵"));
    EXPECT_TRUE(frm.pnlIcon->isHidden());
}

// Checks that the tree of types and garments both filters the price lines and decides which
// garment a new line gets. It works with real grants instead of the super user, because the last
// step needs a right to be missing.
TEST_P(BackOfficeTest, PriceLinesFollowTheGarmentTree)
{
    for (const char* sql :
         {"insert into tBas_ClothesType(sTypeNo,sTypeName) values('T1','上衣')",
          "insert into tBas_ClothesType(sTypeNo,sTypeName) values('T2','裤子')",
          "insert into tBas_Clothes(sClothesNo,sClothesName,sClothesType,sUnitName) values('G1','西装','T1','件')",
          "insert into tBas_Clothes(sClothesNo,sClothesName,sClothesType,sUnitName) values('G2','西裤','T2','件')",
          "insert into tBas_Service(sServiceNo,sServiceName) values('S1','干洗')",
          "insert into tBas_ClothesPrice(sClothesNo,sServiceNo,cPrice) values('G1','S1',20)",
          "insert into tBas_ClothesPrice(sClothesNo,sServiceNo,cPrice) values('G2','S1',15)"})
        db().exec(QString::fromUtf8(sql));
    // Both functions are made known but only the prices are granted, which is what lets the
    // garment form be refused at the end.
    addFunction(FunctionNo::GarmentPrices);
    addFunction(FunctionNo::Garments);
    grant(1, FunctionNo::GarmentPrices, true, true, true, true);
    TfrmBas_ClothesPrice frm(nullptr, FunctionNo::GarmentPrices, QStringLiteral("服务价格"));
    EXPECT_EQ(frm.QBaseInfo.RecordCount(), 2);
    ASSERT_EQ(frm.tvClothes->topLevelItemCount(), 2);
    // The second type, T2, with G2 as its only garment. The item is used again after a cancel, so
    // the tree must not be rebuilt in between.
    QTreeWidgetItem* trousers = frm.tvClothes->topLevelItem(1);
    frm.tvClothesClick(trousers);
    // Of the two price lines, that of G1 belongs to T1 and drops out.
    ASSERT_EQ(frm.QBaseInfo.RecordCount(), 1);
    EXPECT_EQ(frm.QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString(), QStringLiteral("G2"));

    // A type node gives a new line no garment; a garment node gives it its own.
    frm.acNew->trigger();
    auto* service = qobject_cast<QComboBox*>(frm.Box(QStringLiteral("sServiceNo")));
    // With the service filled in, the garment is the value that is missing, so the refusal can be
    // traced to it.
    service->setCurrentIndex(service->findData(QStringLiteral("S1")));
    frm.acSave->trigger();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("衣物不能为空，请重新输入！")));
    frm.acCancel->trigger();
    // The child is garment G2 itself, and its number must stand in the new line before anything is
    // typed.
    frm.tvClothesClick(trousers->child(0));
    frm.acNew->trigger();
    EXPECT_EQ(frm.QBaseInfo.FieldValue(QStringLiteral("sClothesNo")).toString(), QStringLiteral("G2"));
    frm.acCancel->trigger();

    // The garment form opens only under its own right.
    dialogs.messages.clear();
    frm.btnClothes->click();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("你没权限")));
}

} // namespace

// A TEST_P suite runs only where it is instantiated; this line does so for BackOfficeTest on both
// engines.
RUN_ON_BOTH_ENGINES(BackOfficeTest);

namespace {

// Inherits the fixture but none of its tests, which stay with BackOfficeTest. hashOf reads the
// stored password column as it is, to tell whether a save changed it; typeText fills a box without
// raising editingFinished, unlike type.
class OperatorFormTest : public BackOfficeTest {
protected:
    QString hashOf(const char* id)
    {
        return db()
            .scalar(QStringLiteral("select sPsw from tSys_Operator where sEmployeeID=:i"), {{"i", id}})
            .toString();
    }
    static void typeText(QLineEdit* e, const char* text) { e->setText(QString::fromLatin1(text)); }
};

// Follows one operator through creation and three edits. After each step the password is tried
// through CheckPassword, and the boxes must be empty whenever a save is over or an edit begins.
TEST_P(OperatorFormTest, PasswordsAreStoredAsHashesOnceAndNeverShown)
{
    IsSuperUser = true;
    TfrmSys_Employee frm(nullptr, 5006, QStringLiteral("操作员设置"));
    frm.acNew->trigger();
    type(frm.Box(QStringLiteral("sEmployeeID")), QStringLiteral("007"));
    type(frm.Box(QStringLiteral("sEmployeeName")), QStringLiteral("王"));
    auto* group = qobject_cast<QComboBox*>(frm.Box(QStringLiteral("nRoleID")));
    // Item data 1 is the group that SetUp added.
    group->setCurrentIndex(group->findData(1));
    typeText(frm.edtPsw, "123");
    typeText(frm.edtConfirm, "123");
    frm.acSave->trigger();
    ASSERT_EQ(frm.QBaseInfo.State(), TDataState::Browse);
    EXPECT_EQ(count(QStringLiteral("select nRoleID from tSys_Operator where sEmployeeID='007'")), 1);
    // Kept for the comparison at the end, after the password has been changed.
    const QString first = hashOf("007");
    counter::TtSys_Employee operators(db());
    EXPECT_TRUE(operators.CheckPassword(QStringLiteral("007"), QStringLiteral("123")));
    EXPECT_TRUE(frm.edtPsw->text().isEmpty());
    EXPECT_TRUE(frm.edtConfirm->text().isEmpty());

    struct Case {
        const char* name;
        const char* newName;
        const char* psw;
        const char* confirm;
        bool saved;
        const char* loginWith; // the password that logs in afterwards
    };
    // The password goes 123, 123, 123, 456. Empty boxes mean that it is not changed: if the stored
    // hash were hashed again on a save of the name, 123 would no longer log in. The second case
    // must keep 123 too, because nothing is written while the two entries differ.
    const Case cases[] = {
        {"name only keeps the hash", "王五", "", "", true, "123"},
        {"confirmation differs", "王六", "456", "654", false, "123"},
        {"new password", "王五", "456", "456", true, "456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        frm.acModify->trigger();
        EXPECT_TRUE(frm.edtPsw->text().isEmpty()); // never prefilled
        type(frm.Box(QStringLiteral("sEmployeeName")), QString::fromUtf8(c.newName));
        typeText(frm.edtPsw, c.psw);
        typeText(frm.edtConfirm, c.confirm);
        frm.acSave->trigger();
        // A refused save leaves the row in Edit, so that the entries can be corrected.
        EXPECT_EQ(frm.QBaseInfo.State(), c.saved ? TDataState::Browse : TDataState::Edit);
        EXPECT_EQ(dialogs.shown(QStringLiteral("密码不一致")), !c.saved);
        if (!c.saved) {
            // Has an Ok ready in case the cancel asks about dropping the changes, then leaves Edit
            // so that the next case can start its own.
            dialogs.answers = {ui::Answer::Ok};
            frm.acCancel->trigger();
        }
        EXPECT_TRUE(operators.CheckPassword(QStringLiteral("007"), QString::fromLatin1(c.loginWith)));
    }
    EXPECT_NE(hashOf("007"), first);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tSys_Operator where sEmployeeName='王五'")), 1);
}

TEST_P(OperatorFormTest, NewGroupsTakeTheNextId)
{
    IsSuperUser = true;
    // Takes away the group that SetUp added, so that numbering starts from an empty table and the
    // first new group gets 1.
    db().exec(QStringLiteral("delete from tGroup"));
    std::unique_ptr<TfrmBase> base(formOf("acGroup").create(nullptr));
    auto* frm = static_cast<TfrmTableForm*>(base.get());
    // The id is never typed, only the code and the name. The loop number is the id expected: G1
    // gets 1, and G2 gets 2.
    for (int id : {1, 2}) {
        frm->acNew->trigger();
        type(frm->Box(QStringLiteral("fCode")), QStringLiteral("G%1").arg(id));
        type(frm->Box(QStringLiteral("fName")), QStringLiteral("组"));
        frm->acSave->trigger();
        EXPECT_EQ(
            count(QStringLiteral("select fID from tGroup where fCode=:c"), {{"c", QStringLiteral("G%1").arg(id)}}), id);
    }
}

// Makes a new form for each case on the same table, so the cases build on each other: empty after
// the cancel, one row after the first confirm, and still one after the second.
TEST_P(OperatorFormTest, CompanyDataIsStoredOnConfirmOnly)
{
    db().exec(QStringLiteral("delete from tBas_Corporation"));
    struct Case {
        const char* name;
        bool confirm;
        const char* stored; // the short name afterwards, nullptr: no row
    };
    // The row count tells an update from an insert: a second insert in the last case would make it
    // 2.
    const Case cases[] = {
        {"cancelled on an empty table", false, nullptr},
        {"first confirm inserts the row", true, "一店"},
        {"a later confirm updates it", true, "一店"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmSys_Corporation frm(nullptr, 5002, QStringLiteral("企业信息设置"));
        QLineEdit* shortName = frm.Box(QStringLiteral("sShortName"));
        // In the last case the form may already show the stored name; without clearing it the
        // insert would give the name twice.
        shortName->setText(QString());
        shortName->insert(QStringLiteral("一店"));
        // Setting text from code does not count as typing for Qt, so textEdited is raised by hand
        // to tell the form of an edit.
        emit shortName->textEdited(shortName->text());
        if (c.confirm)
            frm.btnOKClick();
        else
            frm.reject();
        EXPECT_EQ(count(QStringLiteral("select count(*) from tBas_Corporation")), c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(db().scalar(QStringLiteral("select sShortName from tBas_Corporation")).toString(),
                      QString::fromUtf8(c.stored));
        }
    }
}

} // namespace

// A derived fixture is a suite of its own, so the line for BackOfficeTest does not cover these
// tests.
RUN_ON_BOTH_ENGINES(OperatorFormTest);
