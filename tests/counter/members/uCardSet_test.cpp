// Reader settings on both engines: the three rows of the shop and POS,
// the HID reader, no reader kind chosen, cardset.ini, the super-user's box,
// the settings shown again, and the form with a real dialog.

#include "tests/counter/members/MemberShop.h"

#include "counter/members/uCardSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

using counter::TfrmCardSet;
using testsupport::ScriptedDialogs;

namespace {

// Sets the controls of the reader settings form, saves, and checks what was stored: useRows()
// gives the tCardUse rows as text joined with bars, cardset() the ini file beside them. One test
// opens a second form to see the stored values come back, and the last one presses the buttons
// with real message boxes.
class CardSetTest : public testsupport::MemberShopTest {
protected:
    // Gives an empty string when the file cannot be opened, so a missing file fails the contains()
    // checks.
    QString cardset()
    {
        QFile f(QDir(shop().folder()).filePath(QStringLiteral("cardset.ini")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    QStringList useRows()
    {
        return rows("select nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo from tCardUse order by nType,nPosNo");
    }
};

TEST_P(CardSetTest, SavesThreeRowsAndTheIniFile)
{
    ScriptedDialogs dialogs;
    db().exec("insert into tCardUse(nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo) values(1,1,3,1,9600,1,'0001')");
    // A row of POS 2, while the form saves for POS 1: it has to come through the save unchanged.
    db().exec("insert into tCardUse(nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo) values(1,1,3,1,9600,2,'0001')");
    {
        TfrmCardSet form(nullptr, 5013, QStringLiteral("读卡器设置"));
        form.show();
        EXPECT_EQ(form.cbICCom->currentText(), "COM4");
        EXPECT_EQ(form.ICType->currentText(), "SLE4428");
        EXPECT_FALSE(form.chkCardPsw->isVisible()) << "only the super-user sees it";
        form.chkIC->setChecked(false);
        form.btnSaveClick();
    }
    EXPECT_TRUE(dialogs.shown(QStringLiteral("保存成功")));
    // Unticking the contact reader clears its nSts and keeps port 3 (COM4), kind 1 and 9600. The
    // rows for types 0 and 2 are new; the -1 in the last one is the missing reader kind, the same
    // value as CardMach in the file.
    EXPECT_EQ(useRows(),
              QStringList({"0|0|0|0|0|1|0001", "1|0|3|1|9600|1|0001", "1|1|3|1|9600|2|0001", "2|0|0|-1|0|1|0001"}))
        << useRows().join(" / ").toStdString();
    EXPECT_TRUE(cardset().contains("CardMach=-1"));
    EXPECT_TRUE(cardset().contains("CardPsw=0"));
}

TEST_P(CardSetTest, AHidReaderHasNoPort)
{
    ScriptedDialogs dialogs;
    {
        TfrmCardSet form(nullptr, 5013, QStringLiteral("读卡器设置"));
        form.show();
        form.chkM1->setChecked(true);
        form.cbCardMach->setCurrentIndex(1);
        // click() and not setChecked(), because setChecked() does not emit clicked().
        form.chkUsb->click();
        form.btnSaveClick();
    }
    EXPECT_EQ(one("select nSts,nPort,nMacType from tCardUse where nType=2"), "1|-1|1");
    EXPECT_TRUE(cardset().contains("Port=-1"));
    TfrmCardSet again(nullptr, 5013, QStringLiteral("读卡器设置"));
    again.show();
    EXPECT_TRUE(again.chkUsb->isChecked());
    EXPECT_FALSE(again.cbM1Port->isEnabled());
}

TEST_P(CardSetTest, ABaudThatIsNoNumberSavesNothing)
{
    ScriptedDialogs dialogs;
    TfrmCardSet form(nullptr, 5013, QStringLiteral("读卡器设置"));
    form.show();
    // Setting a text that is not in the list works on an editable combo box only. The empty row
    // list below shows that not even the rows without a baud rate were stored.
    form.cbICRate->setCurrentText(QStringLiteral("fast"));
    form.btnSaveClick();
    EXPECT_EQ(useRows(), QStringList());
    EXPECT_FALSE(dialogs.shown(QStringLiteral("保存成功")));
}

TEST_P(CardSetTest, FormWithRealDialogs)
{
    useRealDialogs();
    TfrmCardSet form(nullptr, 5013, QStringLiteral("读卡器设置"));
    form.show();
    QStringList texts;
    // Queued before the clicks, since a real message box holds up click() until it is answered.
    // The first answer is for the failed connection, the second for the save.
    testsupport::answerBoxes({QMessageBox::AcceptRole, QMessageBox::AcceptRole}, &texts);
    form.SpeedButton1->click();
    form.btnSave->click();
    EXPECT_EQ(texts, QStringList({"连接设备失败", "保存成功"}));
}

RUN_ON_BOTH_ENGINES(CardSetTest);

} // namespace
