// The garment form: a garment saved with its prices for every service, the
// price lines that are kept, a failed price save undoing the garment, the
// icon size and the copying of the area labels.

#include "counter/backoffice/uBas_Clothes.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"

#include <QAction>
#include <QPushButton>
#include <QComboBox>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using rightstest::RightsDbTest;

namespace {

// Works the garment form as an operator would and checks the garment and price tables by SQL after
// each save. SetUp seeds two garment types, one unit and three services, so the price grid has
// three rows, one per service. The tests follow a garment through saving, cancelling, saving again
// and clearing its prices, then cover saves that must leave nothing behind, the icon size, and the
// area copies with and without the edit right. Each test builds its own form after the rows it
// needs are stored.
class GarmentFormTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        for (const char* sql : {"insert into tBas_ClothesType(sTypeNo,sTypeName) values('T1','上衣')",
                                "insert into tBas_ClothesType(sTypeNo,sTypeName) values('T2','裤子')",
                                "insert into tBas_DataSet(sType,nID,sName,nFlag) values('计量单位',1,'件',0)",
                                "insert into tBas_Service(sServiceNo,sServiceName) values('S1','干洗')",
                                "insert into tBas_Service(sServiceNo,sServiceName) values('S2','水洗')",
                                "insert into tBas_Service(sServiceNo,sServiceName) values('S3','熨烫')"})
            db().exec(QString::fromUtf8(sql));
    }
    int count(const QString& sql) { return db::Connection::readInt(db().scalar(sql)); }
    // setText alone does not emit editingFinished, so it is emitted here as if the user had left
    // the field.
    static void type(QLineEdit* e, const QString& text)
    {
        e->setText(text);
        emit e->editingFinished();
    }
    // The cell must already have an item, which holds for the service rows once the form has
    // filled its grid.
    static void price(TfrmBas_Clothes& f, int row, int col, const QString& text)
    {
        f.grdPrice->item(row, col)->setText(text);
    }
    // A new garment G1 of the first type, unit "件", with the given grid texts
    // per service row: price, special price, lowest, highest.
    void newGarment(TfrmBas_Clothes& f, const std::vector<std::array<const char*, 4>>& grid)
    {
        f.acNew->trigger();
        type(f.edtNo, QStringLiteral("G1"));
        type(f.edtName, QStringLiteral("西装"));
        f.cbUnit->setCurrentIndex(f.cbUnit->findData(QStringLiteral("件")));
        for (size_t r = 0; r < grid.size(); ++r) {
            // Columns 1, 3, 5 and 6 take the four texts. Column 2 holds the discount tick, which a
            // test sets itself.
            price(f, int(r), 1, QString::fromLatin1(grid[r][0]));
            price(f, int(r), 3, QString::fromLatin1(grid[r][1]));
            price(f, int(r), 5, QString::fromLatin1(grid[r][2]));
            price(f, int(r), 6, QString::fromLatin1(grid[r][3]));
        }
    }
};

TEST_P(GarmentFormTest, SavesTheGarmentWithTheServicesThatHaveAPrice)
{
    TfrmBas_Clothes frm(nullptr, 1003, QStringLiteral("衣物设置"));
    frm.acNew->trigger();
    // A new garment starts with the first type, T1, without the test choosing one.
    EXPECT_EQ(frm.QBaseInfo.FieldValue(QStringLiteral("sClothesType")).toString(), QStringLiteral("T1"));
    ASSERT_EQ(frm.grdPrice->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(frm.grdPrice->item(r, 1)->text().isEmpty());
    // Cancels on the record itself, so no confirmation has to be answered, unlike acCancel further
    // down.
    frm.QBaseInfo.Cancel();

    // S1 a price, S2 only a highest price, S3 only a special price.
    newGarment(frm, {{"12", "", "", "20"}, {"", "", "", "50"}, {"", "8", "", ""}});
    frm.grdPrice->item(0, 2)->setCheckState(Qt::Checked);
    frm.acSave->trigger();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(count("select count(*) from tBas_Clothes where sClothesNo='G1' and sClothesType='T1'"), 1);
    // A line is kept when it has a price or a special price. S1 and S3 qualify; S2, with only a
    // highest price, is dropped, which leaves 2.
    EXPECT_EQ(count("select count(*) from tBas_ClothesPrice where sClothesNo='G1'"), 2);
    // Only 12, 20 and the tick were entered for S1. The save fills in the rest: cExaPrice takes
    // the price, 12, and fSpecRate becomes 100.
    EXPECT_EQ(count("select count(*) from tBas_ClothesPrice where sClothesNo='G1' and sServiceNo='S1' and "
                    "cPrice=12 and cExaPrice=12 and fSpecRate=100 and cTopPrice=20 and nDiscountMk=1"),
              1);
    EXPECT_EQ(count("select count(*) from tBas_ClothesPrice where sServiceNo='S3' and cSpecPrice=8"), 1);
    ASSERT_EQ(frm.tvClothesType->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(frm.tvClothesType->topLevelItem(0)->child(0)->text(0), QStringLiteral("西装"));

    // A new garment cancelled, then the first saved again: its prices stay.
    frm.acNew->trigger();
    dialogs.answers = {ui::Answer::Ok};
    frm.acCancel->trigger();
    // After the cancel the grid must show G1's stored prices again, formatted to two decimals. The
    // save that follows changes nothing, and a grid left empty by the cancelled record would make
    // it delete both lines.
    EXPECT_EQ(frm.grdPrice->item(0, 1)->text(), QStringLiteral("12.00"));
    frm.acModify->trigger();
    frm.acSave->trigger();
    EXPECT_EQ(count("select count(*) from tBas_ClothesPrice where sClothesNo='G1'"), 2);

    // All prices emptied: every line goes.
    frm.acModify->trigger();
    for (int r = 0; r < 3; ++r)
        for (int c : {1, 3, 5, 6})
            price(frm, r, c, QString());
    frm.acSave->trigger();
    EXPECT_EQ(count("select count(*) from tBas_ClothesPrice where sClothesNo='G1'"), 0);
}

TEST_P(GarmentFormTest, RefusedSavesWriteNothing)
{
    struct Case {
        const char* name;
        const char* prepare; // SQL run before the save, or nullptr
        bool withUnit;
        const char* message;
    };
    // The dropped table stays gone for the rest of the test, so that case has to be last.
    const Case cases[] = {
        {"no unit", nullptr, false, "计量单位不能为空，请重新输入！"},
        {"prices cannot be written", "drop table tBas_ClothesPrice", true, "保存价格失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmBas_Clothes frm(nullptr, 1003, QStringLiteral("衣物设置"));
        newGarment(frm, {{"12", "", "", ""}});
        if (!c.withUnit)
            frm.cbUnit->setCurrentIndex(0);
        // Run after the form is built and filled, so that only the save meets the missing table.
        if (c.prepare)
            db().exec(QString::fromLatin1(c.prepare));
        dialogs.messages.clear();
        frm.acSave->trigger();
        EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.message)));
        // The form must stay in insert state with the entry still open, while the garment row is
        // rolled back with its prices.
        EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Insert);
        EXPECT_EQ(count("select count(*) from tBas_Clothes"), 0);
        dialogs.answers = {ui::Answer::Ok};
        frm.acCancel->trigger();
    }
}

TEST_P(GarmentFormTest, IconSizeAndAreaCopies)
{
    db().exec(QStringLiteral("insert into tBas_Clothes(sClothesNo,sClothesName,sClothesType,sUnitName,Area1f) "
                             "values('A','甲','T1','件','领'),('B','乙','T1','件','袖')"));
    TfrmBas_Clothes frm(nullptr, 1003, QStringLiteral("衣物设置"));
    QTemporaryDir dir;
    // The refused size comes first: once an icon has been stored, the not-null count could no
    // longer show that a bad one was kept out.
    const struct {
        int w, h;
        bool taken;
    } icons[] = {{32, 31, false}, {32, 32, true}};
    for (const auto& i : icons) {
        SCOPED_TRACE(i.h);
        const QString file = dir.filePath(QStringLiteral("i%1.bmp").arg(i.h));
        QImage(i.w, i.h, QImage::Format_RGB32).save(file);
        dialogs.messages.clear();
        frm.acModify->trigger();
        frm.LoadIconFile(file);
        EXPECT_EQ(dialogs.shown(QStringLiteral("图标规格不对")), !i.taken);
        // Saving even after a refusal proves that the rejected picture did not reach the record.
        // The count is compared with the flag, so true stands for one row.
        frm.acSave->trigger();
        EXPECT_EQ(count("select count(*) from tBas_Clothes where sClothesNo='A' and bIcon is not null"), i.taken);
    }

    // The current garment A: "同步所有衣物" changes B only, "部位" all.
    frm.acModify->trigger();
    frm.areaBoxes[0]->setText(QStringLiteral("肩"));
    frm.CopyAreasToOthers();
    // The one changed row is B. A keeps 领 because the text typed in its box was never saved.
    EXPECT_EQ(count("select count(*) from tBas_Clothes where Area1f='肩'"), 1);
    EXPECT_EQ(count("select count(*) from tBas_Clothes where sClothesNo='A' and Area1f='领'"), 1);
    frm.areaBoxes[0]->setText(QStringLiteral("肩")); // the re-query showed the row as stored
    frm.CopyAreasToAll();
    // This copy also writes the current garment, so both A and B now carry the new label.
    EXPECT_EQ(count("select count(*) from tBas_Clothes where Area1f='肩'"), 2);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("更新成功")));
}

// Both area copies rewrite every garment: with only the run right they are
// off and refuse.
TEST_P(GarmentFormTest, AreaCopiesNeedTheEditRight)
{
    // The rights apply only without superuser. Group 7 gets just the run right, and the operator's
    // role is set before the form is built, since its buttons are checked straight afterwards.
    IsSuperUser = false;
    addGroup(7);
    addFunction(1003);
    grant(7, 1003, true);
    dm->OperatorRoleID = 7;
    db().exec(QStringLiteral("insert into tBas_Clothes(sClothesNo,sClothesName,sClothesType,sUnitName,Area1f) "
                             "values('A','甲','T1','件','领'),('B','乙','T1','件','袖')"));
    TfrmBas_Clothes frm(nullptr, 1003, QStringLiteral("衣物设置"));
    EXPECT_FALSE(frm.acAreas->isEnabled());
    EXPECT_FALSE(frm.btnSyncAreas->isEnabled());
    frm.areaBoxes[0]->setText(QStringLiteral("肩"));
    // Called directly, past the disabled action and button, so the methods themselves have to
    // refuse.
    frm.CopyAreasToAll();
    frm.CopyAreasToOthers();
    EXPECT_EQ(count("select count(*) from tBas_Clothes where Area1f='肩'"), 0);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("你没有权限")));
}

} // namespace

RUN_ON_BOTH_ENGINES(GarmentFormTest);
