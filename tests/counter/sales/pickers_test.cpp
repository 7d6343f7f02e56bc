// The attribute pickers on a shop database: what they list, what they
// return, their number boxes, the flaw picker's areas and photos, and the
// "自动弹出" boxes that keep poscfg.ini's keys.

#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "counter/devices/uPhotoShoot.h"
#include "counter/sales/uSal_AdjunctSelect.h"
#include "counter/sales/uSal_BrandSelect.h"
#include "counter/sales/uSal_ColorSelect.h"
#include "counter/sales/uSal_EffectSelect.h"
#include "counter/sales/uSal_FlawSelect.h"
#include "counter/sales/uSal_RequestSelect.h"
#include "platform/camera/GeneratedCamera.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ScriptedDialogs.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <functional>
#include <memory>

namespace {

using clothesphotos::TClothesPhotoRow;

// Runs the attribute pickers against entries seeded in tBas_Dataset, where sType names the list
// and nID is the number typed in a picker's box. The colour and brand pickers accept as soon as
// one entry is chosen, while the check lists gather ticks until OK. Each hands back its text in
// sResult and sets nOKFlag on acceptance. The flaw picker builds its text from areas and flaws,
// and works on a list of photo rows owned by the test, which it changes only on confirmation.
// Modal windows such as the camera are answered by handlers queued beforehand. The helper here
// encodes a plain coloured square as PNG for an entry's icon.
QByteArray png(QColor colour)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// Reads the middle pixel, away from any border. The size is taken from the image because an icon
// may return a pixmap smaller than the one asked for.
QColor iconCentre(const QListWidgetItem* item)
{
    const QImage img = item->icon().pixmap(48, 48).toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

// Supplies the shop database and the seeding helpers. Entries must be added before the picker is
// made, because the tests read its list straight after construction.
class Pickers : public testsupport::LoggedInShopTest {
protected:
    void addEntry(const QString& list, int id, const QString& name, const QByteArray& icon = {})
    {
        // Without a picture the bIcon column is left out of the insert, so the entry has no icon
        // of its own and the picker falls back on its default one.
        if (icon.isEmpty())
            db().exec(QStringLiteral("insert into tBas_Dataset(sType,nID,sName,nFlag) values(:t,:id,:n,0)"),
                      {{"t", list}, {"id", id}, {"n", name}});
        else
            db().exec(QStringLiteral("insert into tBas_Dataset(sType,nID,sName,nFlag,bIcon) values(:t,:id,:n,0,:i)"),
                      {{"t", list}, {"id", id}, {"n", name}, {"i", icon}});
    }
    void addEffects()
    {
        // The last entry repeats number 1 in another list, so an effect picker that ignored sType
        // would show four entries instead of three.
        addEntry(QStringLiteral("洗后效果"), 1, QStringLiteral("柔顺"));
        addEntry(QStringLiteral("洗后效果"), 2, QStringLiteral("去污"));
        addEntry(QStringLiteral("洗后效果"), 3, QStringLiteral("定型"));
        addEntry(QStringLiteral("附件"), 1, QStringLiteral("腰带")); // another list
    }

    testsupport::ScriptedDialogs dialogs;
};

TEST_P(Pickers, ColourPickerListsItsEntriesInNumberOrderWithTheirPictures)
{
    // Inserted as 2 then 1, so the order checked below comes from the numbers and not from the
    // inserts. The brand entry must not show up at all.
    addEntry(QStringLiteral("颜色"), 2, QStringLiteral("蓝色"));
    addEntry(QStringLiteral("颜色"), 1, QStringLiteral("红色"), png(Qt::red));
    addEntry(QStringLiteral("品牌"), 3, QStringLiteral("某牌"));

    TfrmSal_ColorSelect f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("选择颜色"));
    ASSERT_EQ(f.lvItems->count(), 2);
    EXPECT_EQ(f.lvItems->item(0)->text(), QStringLiteral("红色"));
    EXPECT_EQ(f.lvItems->item(1)->text(), QStringLiteral("蓝色"));
    EXPECT_EQ(iconCentre(f.lvItems->item(0)), QColor(Qt::red));
    EXPECT_NE(iconCentre(f.lvItems->item(1)), QColor(Qt::red)); // the default picture

    // One click is enough: it sets the result and accepts the dialog without an OK button.
    f.lvItemsClick(f.lvItems->item(1));
    EXPECT_EQ(f.sResult, QStringLiteral("蓝色"));
    EXPECT_EQ(f.nOKFlag, 1);
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}

TEST_P(Pickers, NumberBoxChoosesOrSaysWhyNot)
{
    addEntry(QStringLiteral("颜色"), 1, QStringLiteral("红色"));
    addEntry(QStringLiteral("颜色"), 2, QStringLiteral("蓝色"));
    addEntry(QStringLiteral("品牌"), 5, QStringLiteral("某牌"));

    TfrmSal_ColorSelect colour;
    // No colour has number 7, and x is not a number. The empty box is passed over in silence, so
    // three attempts give only two messages.
    for (const char* text : {"7", "x", ""}) {
        colour.edtNo->setText(QString::fromLatin1(text));
        colour.edtNoKeyEnter();
    }
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{QStringLiteral("编号不存在"), QStringLiteral("编号输入错误")}));
    EXPECT_EQ(colour.nOKFlag, 0);
    EXPECT_NE(colour.result(), int(QDialog::Accepted));
    colour.edtNo->setText(QStringLiteral("2"));
    colour.edtNoKeyEnter();
    EXPECT_EQ(colour.sResult, QStringLiteral("蓝色"));
    EXPECT_EQ(colour.nOKFlag, 1);
    EXPECT_EQ(colour.result(), int(QDialog::Accepted));

    // Emptied so that the next check sees the brand picker's messages alone.
    dialogs.messages.clear();
    TfrmSal_BrandSelect brand;
    EXPECT_EQ(brand.windowTitle(), QStringLiteral("品牌选择"));
    brand.edtNoKeyEnter(); // an empty box is a wrong number here
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("编号输入错误")});
    brand.edtNo->setText(QStringLiteral("5"));
    brand.edtNoKeyEnter();
    EXPECT_EQ(brand.sResult, QStringLiteral("某牌"));
}

TEST_P(Pickers, CheckListReturnsTheTickedNamesInListOrder)
{
    addEffects();
    TfrmSal_EffectSelect f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("洗后效果"));
    ASSERT_EQ(f.lvItems->count(), 3);
    EXPECT_EQ(f.lvItems->item(0)->text(), QStringLiteral("1-柔顺"));
    EXPECT_EQ(f.lvItems->item(2)->text(), QStringLiteral("3-定型"));

    // Ticked in the order 3, 1, 2, then 1 is taken off. The result still follows the list, 2
    // before 3, and each name is followed by a blank, which explains the one at the end.
    f.lvItemsClick(f.lvItems->item(2));
    f.lvItemsClick(f.lvItems->item(0));
    f.lvItemsClick(f.lvItems->item(1));
    f.lvItemsClick(f.lvItems->item(0)); // ticked twice: off again
    f.btnOKClick();
    EXPECT_EQ(f.sResult, QStringLiteral("去污 定型 "));
    EXPECT_EQ(f.nOKFlag, 1);
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}

TEST_P(Pickers, CheckListWithNothingTickedOrCancelled)
{
    addEffects();
    {
        TfrmSal_AdjunctSelect f;
        f.show();
        ASSERT_EQ(f.lvItems->count(), 1);
        // OK with nothing ticked is a valid answer. Its sResult is as empty as after a cancel, so
        // only nOKFlag tells the two apart: 1 here, 0 below.
        f.btnOKClick();
        EXPECT_EQ(f.sResult, QString()); // receiving then empties the attribute
        EXPECT_EQ(f.nOKFlag, 1);
    }
    {
        TfrmSal_EffectSelect f;
        f.show();
        f.lvItemsClick(f.lvItems->item(0));
        f.btnCancelClick();
        EXPECT_EQ(f.sResult, QString());
        EXPECT_EQ(f.nOKFlag, 0);
        EXPECT_EQ(f.result(), int(QDialog::Rejected));
    }
}

TEST_P(Pickers, CheckListNumberBoxTicksTheEntry)
{
    addEffects();
    addEntry(QStringLiteral("客户要求"), 4, QStringLiteral("手洗"));
    addEntry(QStringLiteral("客户要求"), 8, QStringLiteral("不熨烫"));

    TfrmSal_EffectSelect effect;
    effect.show();
    // Entering 3 twice would leave it unticked if the box toggled. An accepted number also empties
    // the box for the next one.
    for (int round = 0; round < 2; ++round) { // ticks, never unticks
        effect.edtNo->setText(QStringLiteral("3"));
        effect.edtNoKeyEnter();
        EXPECT_EQ(effect.edtNo->text(), QString());
    }
    // 9 is missing from the list, and the Chinese numeral is not read as a number.
    effect.edtNo->setText(QStringLiteral("9"));
    effect.edtNoKeyEnter();
    effect.edtNo->setText(QStringLiteral("二"));
    effect.edtNoKeyEnter();
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{QStringLiteral("编号不存在"), QStringLiteral("编号输入错误")}));
    EXPECT_EQ(effect.edtNo->text(), QStringLiteral("二")); // a refusal leaves the box as it was
    effect.btnOKClick();
    EXPECT_EQ(effect.sResult, QStringLiteral("定型 "));

    TfrmSal_RequestSelect request;
    request.show();
    EXPECT_EQ(request.windowTitle(), QStringLiteral("客户要求"));
    // 8 is the entry's own number and not its place, since the list has only two rows.
    request.edtNo->setText(QStringLiteral("8"));
    request.edtNoKeyEnter();
    request.btnOKClick();
    EXPECT_EQ(request.sResult, QStringLiteral("不熨烫 "));
}

TEST_P(Pickers, AutoPopUpBoxesShowAndWriteTheirOwnKeys)
{
    // Ties a picker to the config methods of its key. make is a function so that the dialog is
    // built only after the keys have been set; key serves just to label failures.
    struct Case {
        const char* key;
        std::function<std::unique_ptr<QDialog>()> make;
        int (TConfig::*read)() const;
        bool (TConfig::*write)(int);
    };
    const Case cases[] = {
        {"Color", [] { return std::make_unique<TfrmSal_ColorSelect>(); }, &TConfig::ReadColor, &TConfig::WriteColor},
        {"Brand", [] { return std::make_unique<TfrmSal_BrandSelect>(); }, &TConfig::ReadBrand, &TConfig::WriteBrand},
        {"Flaw", [] { return std::make_unique<TfrmSal_FlawSelect>(); }, &TConfig::ReadFlaw, &TConfig::WriteFlaw},
        {"Effect", [] { return std::make_unique<TfrmSal_EffectSelect>(); }, &TConfig::ReadEffect,
         &TConfig::WriteEffect},
        {"Adjunct", [] { return std::make_unique<TfrmSal_AdjunctSelect>(); }, &TConfig::ReadAdjunct,
         &TConfig::WriteAdjunct},
        {"Request", [] { return std::make_unique<TfrmSal_RequestSelect>(); }, &TConfig::ReadRequest,
         &TConfig::WriteRequest},
    };
    TConfig config(dm->ProgramFolder());
    for (const Case& c : cases) {
        // Every key is set to 0 and only this picker's to 1, so a ticked box proves that it read
        // its own key.
        for (const Case& other : cases)
            (config.*other.write)(0);
        (config.*c.write)(1);
        std::unique_ptr<QDialog> f = c.make();
        auto* box = f->findChild<QCheckBox*>(QStringLiteral("chkAuto"));
        ASSERT_TRUE(box) << c.key;
        EXPECT_EQ(box->text(), QStringLiteral("自动弹出"));
        EXPECT_TRUE(box->isChecked()) << c.key;

        box->click(); // off
        EXPECT_EQ((config.*c.read)(), 0) << c.key;
        // Every other picker's key is left alone.
        (config.*c.write)(1);
        // The key was just set to 1 by hand, so the final 0 must come from these clicks and cannot
        // be left over from the first one.
        box->click(); // on: writes 1 again
        box->click(); // off
        EXPECT_EQ((config.*c.read)(), 0) << c.key;
        // The sum takes in this picker's key too, which was just read as 0. A box that wrote its 1
        // under another key would show up here.
        int others = 0;
        for (const Case& other : cases)
            others += (config.*other.read)();
        EXPECT_EQ(others, 0) << c.key;
    }
}

// Adds what the flaw picker needs beyond the lists: a garment kind with named areas, generated
// cameras, a fixed time and the photo rows.
class FlawPicker : public Pickers {
protected:
    void addKind()
    {
        // Only three areas get names. Area3f is the third front area and Area2b the second back
        // one, so they appear on btnFront[2] and btnBack[1].
        db().exec(QStringLiteral("insert into tBas_Clothes(sClothesNo,sClothesName,Area3f,Area5f,Area2b) "
                                 "values('K01','衬衫','左袖','右袖','后背')"));
        addEntry(QStringLiteral("瑕疵"), 1, QStringLiteral("破洞"));
        addEntry(QStringLiteral("瑕疵"), 2, QStringLiteral("油渍"));
    }
    static QByteArray bitmap(QColor colour)
    {
        QImage img(8, 8, QImage::Format_RGB888);
        img.fill(colour);
        return clothesphotos::BitmapBytes(img);
    }
    // Drives the camera window: n photos, then "保存照片" (or closes it).
    void cameraTakes(int n, bool save = true)
    {
        // Queue this before btnPhotoClick. n and save are captured by value because the handler
        // runs later. Without the save nothing accepts the window, so the picker does not get an
        // accepted result.
        dialogs.modalHandlers.push_back([n, save](QDialog& d) {
            auto& shoot = dynamic_cast<TfrmPhotoShoot&>(d);
            shoot.btnStartClick();
            for (int i = 0; i < n; ++i)
                shoot.btnAddClick();
            if (save)
                shoot.btnSaveClick();
            return shoot.result();
        });
    }
    int rowsOf(const QString& seqNo) const
    {
        int n = 0;
        for (const TClothesPhotoRow& r : rows)
            n += r.sSeqNo == seqNo;
        return n;
    }

    // Handed to the picker by pointer. It belongs to the fixture, so it can still be checked after
    // the picker is gone.
    std::vector<TClothesPhotoRow> rows;
    camera::GeneratedCameras cameras;
    testsupport::FixedClock clock{QDateTime(QDate(2024, 5, 6), QTime(9, 30, 0))};
};

TEST_P(FlawPicker, AreasOfTheKindAndFlawsBuildTheText)
{
    addKind();
    TfrmSal_FlawSelect f;
    // The kind is set before show, and the area names are checked after it.
    f.sClothesNo = QStringLiteral("K01");
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("瑕疵选择"));
    EXPECT_EQ(f.btnFront[2]->text(), QStringLiteral("左袖"));
    EXPECT_EQ(f.btnFront[0]->text(), QStringLiteral("F1")); // unnamed area
    EXPECT_EQ(f.btnBack[1]->text(), QStringLiteral("后背"));
    ASSERT_EQ(f.lvFlaws->count(), 2);

    // An area waits for a flaw, so the second area is dropped. The text then grows as the area and
    // a blank, followed by each flaw and a semicolon. Choosing the back area starts the next
    // group.
    f.btnFront[2]->click(); // F3
    f.btnFront[4]->click(); // F5: a second area in a row is ignored
    f.lvFlawsClick(f.lvFlaws->item(0));
    f.lvFlawsClick(f.lvFlaws->item(1));
    f.rbBack->click();
    EXPECT_EQ(f.pgSides->currentIndex(), 1);
    f.btnBack[1]->click();
    f.lvFlawsClick(f.lvFlaws->item(1));
    EXPECT_EQ(f.edtFlaw->text(), QStringLiteral("左袖 破洞;油渍;后背 油渍;"));
    // What the clerk types after it joins it, and Enter takes the whole.
    f.edtFlaw->end(false);
    // With the cursor at the end and nothing selected, the typing is appended instead of replacing
    // the text built so far.
    testsupport::typeInto(f.edtFlaw, QStringLiteral("褪色"));
    testsupport::pressEnter(f.edtFlaw);
    EXPECT_EQ(f.sResult, QStringLiteral("左袖 破洞;油渍;后背 油渍;褪色"));
    EXPECT_EQ(f.nOKFlag, 1);
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_P(FlawPicker, KindWithoutRowKeepsNumberedAreasAndCancelReturnsNothing)
{
    addKind();
    TfrmSal_FlawSelect f;
    f.sClothesNo = QStringLiteral("NOPE");
    f.show();
    // Labels count from 1 and the array from 0, so index 12 reads F13.
    EXPECT_EQ(f.btnFront[12]->text(), QStringLiteral("F13"));
    EXPECT_EQ(f.btnBack[0]->text(), QStringLiteral("B1"));
    f.btnFront[0]->click();
    // An area with no flaw yet already stands in the box with its blank. Cancelling then leaves
    // sResult empty although the box has text.
    EXPECT_EQ(f.edtFlaw->text(), QStringLiteral("F1 "));
    f.btnCancelClick();
    EXPECT_EQ(f.sResult, QString());
    EXPECT_EQ(f.nOKFlag, 0);
}

TEST_P(FlawPicker, PhotosTakenReplaceTheGarmentsPhotosOnConfirm)
{
    // Two garments share the list, so replacing the photos of A-001 can be seen to leave A-002
    // alone.
    rows.push_back({QString(), QStringLiteral("A-001"), bitmap(Qt::green), 1});
    rows.push_back({QString(), QStringLiteral("A-002"), bitmap(Qt::blue), 2});

    TfrmSal_FlawSelect f;
    f.sSeqNo = QStringLiteral("A-001");
    f.nGarment = 1;
    f.PhotoRows = &rows;
    f.show();
    cameraTakes(2);
    f.btnPhotoClick();
    // The picker holds the new photos itself: slots 0 and 1 are filled and slot 2 is empty, while
    // the shared rows still have the old single photo.
    EXPECT_FALSE(f.Photo(0).isNull());
    EXPECT_FALSE(f.Photo(1).isNull());
    EXPECT_TRUE(f.Photo(2).isNull());
    EXPECT_EQ(rowsOf(QStringLiteral("A-001")), 1); // nothing changes before "确定"
    f.btnOKClick();

    // The two new photos replace the old one, so the count is 2 and not 3.
    EXPECT_EQ(rowsOf(QStringLiteral("A-001")), 2);
    EXPECT_EQ(rowsOf(QStringLiteral("A-002")), 1);
    for (const TClothesPhotoRow& r : rows)
        if (r.sSeqNo == QStringLiteral("A-001")) {
            EXPECT_TRUE(r.sDocNo.isEmpty());
            // The stored bytes read back as BMP at the camera's full size, unlike the 8 by 8
            // square that was there before.
            EXPECT_EQ(QImage::fromData(r.Photo, "BMP").size(), cameras.size);
        }
}

TEST_P(FlawPicker, GarmentKeepsItsPhotosUnlessTheCameraClosedWithOk)
{
    rows.push_back({QString(), QStringLiteral("A-001"), bitmap(Qt::green), 1});
    const std::vector<TClothesPhotoRow> before = rows;
    // Compares the row count first, then the picture bytes. It captures by reference, so each call
    // sees the rows as they are at that moment.
    auto unchanged = [&] { return rows.size() == before.size() && rows[0].Photo == before[0].Photo; };
    {
        // Reopened to correct the text: the photos it shows are kept.
        TfrmSal_FlawSelect f;
        f.sSeqNo = QStringLiteral("A-001");
        f.nGarment = 1;
        f.PhotoRows = &rows;
        f.show();
        // The garment's existing photo is loaded from the rows when the picker is shown, and
        // confirming without the camera must leave it unchanged.
        EXPECT_EQ(f.Photo(0).pixelColor(0, 0), QColor(Qt::green));
        f.btnOKClick();
        EXPECT_TRUE(unchanged());
    }
    {
        // Camera closed without saving, then confirmed.
        TfrmSal_FlawSelect f;
        f.sSeqNo = QStringLiteral("A-001");
        f.nGarment = 1;
        f.PhotoRows = &rows;
        f.show();
        // The photo was taken but never saved, so the following OK must treat the camera as not
        // used.
        cameraTakes(1, false);
        f.btnPhotoClick();
        f.btnOKClick();
        EXPECT_TRUE(unchanged());
    }
    {
        // Photos taken, then cancelled.
        TfrmSal_FlawSelect f;
        f.sSeqNo = QStringLiteral("A-001");
        f.nGarment = 1;
        f.PhotoRows = &rows;
        f.show();
        // The camera did save this time, but cancelling the picker drops its three photos.
        cameraTakes(3);
        f.btnPhotoClick();
        f.btnCancelClick();
        EXPECT_TRUE(unchanged());
    }
    {
        // The camera saved with no photo: confirming takes the photos off.
        TfrmSal_FlawSelect f;
        f.sSeqNo = QStringLiteral("A-001");
        f.nGarment = 1;
        f.PhotoRows = &rows;
        f.show();
        // Saving zero photos is a deliberate answer, unlike closing the camera: on OK the
        // garment's one row is removed and none takes its place.
        cameraTakes(0);
        f.btnPhotoClick();
        EXPECT_TRUE(f.Photo(0).isNull());
        f.btnOKClick();
        EXPECT_EQ(rowsOf(QStringLiteral("A-001")), 0);
    }
}

RUN_ON_BOTH_ENGINES(Pickers);
// FlawPicker derives from Pickers but needs a line of its own, because GoogleTest supplies
// parameters to each test suite by name and not through inheritance.
RUN_ON_BOTH_ENGINES(FlawPicker);

} // namespace
