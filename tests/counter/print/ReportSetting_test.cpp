/*
 * Drives the report setting form and the template designer through their real widgets. One test
 * goes the whole way from the form's button to the saved file; the others build the designer
 * directly and check how its captions turn into code names and when closing asks a question. Edits
 * made in the lists and the grid reach the template that Report() returns, and saving writes it to
 * the folder given to the constructor. Where a message is expected, ScriptedDialogs gives the
 * answers and records the texts.
 */
#include "counter/print/uReceiptReports.h"
#include "counter/print/uReportSetting.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The setting form opens the designer as a real modal window; the user
// picks a field, places it, renames a label, sees the preview and saves the
// shop's template.
TEST(ReportSetting, DesignerPlacesAFieldAndSavesTheShopTemplate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    TfrmReportSetting form(folder);
    form.DesignStyle = 4;
    form.show();
    bool designerSeen = false;
    // Queued before the click below, because that click does not return until the modal designer
    // closes. The timer fires inside the designer's own event loop, where it is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* designer = qobject_cast<TfrmReportDesigner*>(QApplication::activeModalWidget());
        ASSERT_NE(designer, nullptr);
        // A failed ASSERT in this lambda leaves only the lambda, so the test checks this flag
        // again after the click.
        designerSeen = true;
        EXPECT_FALSE(designer->lblPreview->pixmap().isNull());
        // A new element goes into the selected band, so the saved field is looked for in the first
        // band.
        designer->lstBands->setCurrentRow(0);
        const QList<QTreeWidgetItem*> hits =
            designer->tvFields->findItems(QStringLiteral("客户姓名"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(hits.isEmpty());
        designer->tvFields->setCurrentItem(hits.front());
        designer->btnAddField->click();
        // A new element is appended, so its row is the last one.
        const int row = designer->grdElements->rowCount() - 1;
        designer->grdElements->item(row, 2)->setText(QStringLiteral("70")); // y
        // SCREENSHOT_DIR set: the designer with its template, for a person to look at.
        if (const QString shots = qEnvironmentVariable("SCREENSHOT_DIR"); !shots.isEmpty()) {
            designer->grab().save(QDir(shots).filePath(QStringLiteral("report_designer.png")));
            designer->lblPreview->pixmap().save(QDir(shots).filePath(QStringLiteral("report_preview.png")));
        }
        // Saving comes first: closing with unsaved edits would bring up a question, and this test
        // scripts no answer.
        designer->btnSave->click();
        designer->btnClose->click();
    });
    form.btnDesigner->click();
    ASSERT_TRUE(designerSeen);

    reports::Template saved;
    // Read back from disk, so this checks the file and not the designer's memory.
    ASSERT_TRUE(reports::LoadTemplate(folder + ReceiptTemplateFileName(), saved));
    const reports::Element& added = saved.bands.front().elements.back();
    EXPECT_EQ(added.type, QStringLiteral("field"));
    EXPECT_EQ(added.pipeline, QStringLiteral("Mast"));
    EXPECT_EQ(added.field, QStringLiteral("sCstName"));
    EXPECT_EQ(added.y, 70);
    form.btnClose->click();
    EXPECT_FALSE(form.isVisible());
}

// Delivers the key press straight to the widget and returns once it is handled, so the result can
// be checked on the next line. No key release is sent.
void pressKey(QWidget* w, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Band kinds, element types, data sources and fields in the shop's words;
// the file keeps the code names.
TEST(ReportDesigner, ShowsChineseNamesAndKeepsCodeNames)
{
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    TfrmReportDesigner d(BuiltInReceiptCustom(), 4, dir.path() + u'/');
    QStringList kinds;
    // The order matters as well as the words, since a kind is later chosen by its index.
    for (int i = 0; i < d.cbBandKind->count(); ++i)
        kinds << d.cbBandKind->itemText(i);
    EXPECT_EQ(kinds, (QStringList{"标题", "页眉", "明细", "汇总"}));
    EXPECT_TRUE(d.lstBands->item(0)->text().startsWith(QStringLiteral("标题"))) << d.lstBands->item(0)->text().toStdString();
    // Searched without MatchRecursive, so 单据 has to be a top-level entry; the fields lie below
    // such entries and need the recursive search.
    EXPECT_EQ(d.tvFields->findItems(QStringLiteral("单据"), Qt::MatchExactly).size(), 1);

    d.lstBands->setCurrentRow(0);
    d.tvFields->setCurrentItem(
        d.tvFields->findItems(QStringLiteral("客户姓名"), Qt::MatchExactly | Qt::MatchRecursive).front());
    // The call takes the code name, while the grid shows its caption 字段.
    d.AddElement(QStringLiteral("field"));
    const int row = d.grdElements->rowCount() - 1;
    EXPECT_EQ(d.grdElements->item(row, 0)->text(), QStringLiteral("字段"));
    EXPECT_EQ(d.grdElements->item(row, 6)->text(), QStringLiteral("单据"));
    EXPECT_EQ(d.grdElements->item(row, 7)->text(), QStringLiteral("客户姓名"));
    // Alignment in words, bold and dotted as ticks; each read back as codes.
    EXPECT_EQ(d.grdElements->item(row, 11)->text(), QStringLiteral("左对齐"));
    EXPECT_EQ(d.grdElements->item(row, 10)->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.grdElements->item(row, 10)->text(), QString());
    d.grdElements->item(row, 11)->setText(QStringLiteral("居中"));
    d.grdElements->item(row, 10)->setCheckState(Qt::Checked);
    d.grdElements->item(row, 0)->setText(QStringLiteral("标签")); // a type chosen by its caption
    // Index 3 is 汇总, stored as summary.
    d.cbBandKind->setCurrentIndex(3);
    const reports::Band& band = d.Report().bands.front();
    EXPECT_EQ(band.kind, QStringLiteral("summary"));
    EXPECT_EQ(band.elements.back().type, QStringLiteral("label"));
    // Changing the type from field to label keeps the data source and field already chosen.
    EXPECT_EQ(band.elements.back().pipeline, QStringLiteral("Mast"));
    EXPECT_EQ(band.elements.back().field, QStringLiteral("sCstName"));
    EXPECT_EQ(band.elements.back().align, QStringLiteral("center"));
    EXPECT_TRUE(band.elements.back().bold);
    EXPECT_FALSE(band.elements.back().dotted);
}

TEST(ReportDesigner, EnterAddsNoBandAndClosingAsksBeforeDroppingEdits)
{
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    TfrmReportDesigner d(BuiltInReceiptCustom(), 4, dir.path() + u'/');
    d.show();
    const size_t bands = d.Report().bands.size();
    d.edtBandHeight->setFocus();
    pressKey(d.edtBandHeight, Qt::Key_Return);
    EXPECT_EQ(d.Report().bands.size(), bands) << "Enter adds no empty band";
    EXPECT_TRUE(d.isVisible());

    const QString question = QStringLiteral("模板已修改，尚未保存。是否放弃修改并关闭？");
    // The button and the Esc key have to behave alike, so both go through the same steps.
    struct Case {
        const char* name;
        std::function<void()> close;
    } cases[] = {{"关闭", [&] { d.btnClose->click(); }}, {"Esc", [&] { pressKey(&d, Qt::Key_Escape); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended with the designer closed, so it is shown again, and the added line
        // gives it a fresh unsaved edit.
        d.show();
        d.AddElement(QStringLiteral("line"));
        // Answers are set just before each close: No has to leave the window open, and the Yes
        // below then closes it with the edit still unsaved.
        dialogs.answers = {ui::Answer::No};
        c.close();
        EXPECT_EQ(dialogs.texts().back(), question);
        EXPECT_EQ(dialogs.messages.back().buttons, ui::Buttons::YesNoDefaultNo) << "Enter keeps the edits";
        EXPECT_TRUE(d.isVisible()) << "No keeps the designer open";
        dialogs.answers = {ui::Answer::Yes};
        c.close();
        EXPECT_FALSE(d.isVisible());
    }
    d.show();
    d.AddElement(QStringLiteral("line"));
    ASSERT_TRUE(d.SaveAsShopTemplate());
    // Counted after saving, so a message shown by the save itself would not be taken for a
    // question on closing.
    const size_t asked = dialogs.texts().size();
    d.btnClose->click();
    EXPECT_EQ(dialogs.texts().size(), asked) << "saved: no question";
    EXPECT_FALSE(d.isVisible());
}

} // namespace
