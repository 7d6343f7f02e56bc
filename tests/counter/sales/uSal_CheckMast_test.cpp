// Stock-take: which garments are listed for each place, and the comparison
// with a scanned file, on both engines.

#include "counter/sales/uSal_CheckMast.h"
#include "counter/sales/uSal_CheckMastData.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/print/uReportPreview.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using counter::TCheckKind;
using testsupport::ShopDataModuleTest;

// Seven garments spread over an open, a closed and a void order, so the check kinds have some to
// include and others to leave out. listed() goes through the condition and the row conversion
// alone, without a window.
class StockTakeTest : public ShopDataModuleTest {
protected:
    void SetUp() override
    {
        ShopDataModuleTest::SetUp();
        // GTEST_SKIP or a fatal failure in the base returns only from the base's SetUp. Without
        // this check the inserts below would still run after it.
        if (IsSkipped() || HasFatalFailure())
            return;
        db::Connection& c = dm->adoCnn;
        c.exec("insert into tBas_Service (sServiceNo, sServiceName) values ('01', '干洗')");
        c.exec("insert into tBas_Store (sStkNo, sStkName) values ('S1', '一号架'), ('S2', '二号架')");
        // Only W1 and W2 carry nWashMk, so the form must offer them as workshops and leave out P1;
        // together with the entry for all workshops that makes the three items expected below.
        c.exec("insert into tBas_ShopInfo (sShopNo, sShopName, nWashMk) values"
               " ('W2', '乙工厂', :t), ('W1', '甲工厂', :t), ('P1', '门店', :f)",
               {{":t", true}, {":f", false}});
        // D1 open, D2 closed, D3 void.
        c.exec("insert into tSal_RecMast (sDocNo, nIsClose) values ('D1', 0), ('D2', 1), ('D3', -1)");
        // The flags decide the place: G1 and G6 have none set, G2 and G3 are sent only, and G4 is
        // sent and hung, so it belongs to the hooks and no longer to a workshop although its
        // sWashShopNo still says W1. G5 is like G4 but taken, and G7 belongs to the void order, so
        // neither may appear in a listing.
        const struct {
            const char *doc, *seq;
            int take, send, hang;
            const char *wash, *stk;
            int hook;
        } garments[] = {
            {"D1", "G1", 0, 0, 0, "", "", -1},    {"D1", "G2", 0, 1, 0, "W1", "", -1},
            {"D1", "G3", 0, 1, 0, "W2", "", -1},  {"D1", "G4", 0, 1, 1, "W1", "S1", 7},
            {"D1", "G5", 1, 1, 1, "W1", "S1", 8}, {"D2", "G6", 0, 0, 0, "", "", -1},
            {"D3", "G7", 0, 0, 0, "", "", -1},
        };
        for (const auto& g : garments) {
            c.exec("insert into tSal_RecDetl (sDocNo, sSeqNo, sServiceNo) values (:d, :s, '01')",
                   {{":d", g.doc}, {":s", g.seq}});
            c.exec("insert into tSal_Clothes (sDocNo, sSeqNo, sClothesName, nTakeFlag, nSendFlag, nHangFlag,"
                   " sWashShopNo, sStkNo, nHookNo) values (:d, :s, '衬衫', :t, :se, :h, :w, :k, :n)",
                   {{":d", g.doc},
                    {":s", g.seq},
                    {":t", g.take},
                    {":se", g.send},
                    {":h", g.hang},
                    {":w", g.wash},
                    {":k", g.stk},
                    {":n", g.hook}});
        }
    }

    // Builds the condition for the place, loads the garments by it and turns them into rows. The
    // tags are sorted, so the expected lists do not depend on the order in which the database
    // returns the rows.
    QStringList listed(TCheckKind kind, const QString& place)
    {
        counter::TtSal_Clothes g(dm->adoCnn);
        g.LoadRecords(counter::CheckCondition(kind, place));
        QStringList tags;
        for (const auto& r : counter::CheckRowsOf(g))
            tags << r.sSeqNo;
        tags.sort();
        return tags;
    }
};

// A scanner's file of tags in the folder; its path.
QString scannedFile(const QTemporaryDir& dir, const QByteArray& lines)
{
    const QString path = dir.filePath("scan.txt");
    // Opened without the Text flag, so the line ends are written byte for byte. The destructor
    // closes and flushes the file on return, before a test reads it.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines);
    return path;
}

TEST_P(StockTakeTest, EachPlaceListsTheUntakenGarmentsOfOrdersNotVoid)
{
    const struct {
        const char* what;
        TCheckKind kind;
        QString place;
        QStringList tags;
    } cases[] = {
        {"all garments, a closed order's too", TCheckKind::All, "", {"G1", "G2", "G3", "G4", "G6"}},
        {"at the counter: neither sent nor hung", TCheckKind::Counter, "", {"G1", "G6"}},
        {"every workshop", TCheckKind::Workshop, "", {"G2", "G3"}},
        {"one workshop", TCheckKind::Workshop, "W1", {"G2"}},
        {"every storage place", TCheckKind::Hooks, "", {"G4"}},
        {"an empty storage place", TCheckKind::Hooks, "S2", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listed(c.kind, c.place), c.tags) << c.what;
}

TEST(StockTakeScan, AScannedFileMarksExactLinesOnly)
{
    std::vector<counter::TCheckRow> rows(4);
    const char* tags[] = {"G1", "G2", "g3", "G4"};
    for (int i = 0; i < 4; ++i)
        rows[i].sSeqNo = tags[i];
    counter::MarkScanned(rows, counter::ScannedTags("G1\r\nG2 \nG3\nZZZ\nG4\nG1")); // G1 scanned twice
    const char* marks[] = {"√", "X", "X", "√"}; // a trailing blank and another letter case do not match
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i].sIsExist, QString::fromUtf8(marks[i])) << tags[i];
}

TEST_P(StockTakeTest, TheFormListsAPlaceAndMarksItAgainstAFile)
{
    testsupport::CurrentDataModule current(*dm);
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_CheckMast form;
    QTemporaryDir dir;
    // G2 ends in CR LF, so its mark depends on both characters being stripped; G9 is in no listing
    // and must add no row.
    const QString file = scannedFile(dir, "G2\r\nG9\r\n");
    // The comparison may finish after the call returns, so the signal is connected first. The loop
    // is entered only while the reading still runs: a signal sent earlier cannot quit a loop that
    // has not begun, and the test would sit out the ten seconds. The timer ends the wait if no
    // signal comes, and the check after it reports that.
    auto compare = [&] {
        QEventLoop loop;
        QObject::connect(&form, &TfrmSal_CheckMast::compared, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        form.CompareWithFile(file);
        if (form.IsReading())
            loop.exec();
        ASSERT_FALSE(form.IsReading());
    };

    compare(); // before any listing nothing changes
    EXPECT_TRUE(form.Rows().empty());

    EXPECT_FALSE(form.cbStore->isVisibleTo(&form));
    form.cbType->setCurrentIndex(2);
    ASSERT_TRUE(form.cbStore->isVisibleTo(&form));
    ASSERT_EQ(form.cbStore->count(), 3);
    EXPECT_EQ(form.cbStore->itemText(0), "[所有洗衣工厂]");
    form.cbStore->setCurrentIndex(0);
    form.LoadGarments();
    ASSERT_EQ(form.Rows().size(), 2u);
    compare();
    const auto* model = static_cast<QStandardItemModel*>(form.grid->model());
    for (int i = 0; i < 2; ++i) {
        const QString tag = model->item(i, 1)->text();
        EXPECT_EQ(model->item(i, 8)->text(), tag == "G2" ? "√" : "X") << tag.toStdString();
        EXPECT_EQ(model->item(i, 7)->text(), "送洗");
    }

    // The list prints from its preview onto the report printer.
    const QString savedPrinter = ReportPrinterName;
    // The printer name is global, so it is put back as soon as the click returns. Here it sends
    // the report as a PDF into the test's folder, where its text can be read back.
    ReportPrinterName = QStringLiteral("pdf:") + dir.path();
    int pages = 0;
    QString printError = "not printed";
    // Called when the click below opens the preview. The starting values 0 and "not printed" make
    // the checks fail if no preview opens, and the cast to a reference throws if another dialog
    // comes.
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto& preview = dynamic_cast<TfrmReportPreview&>(d);
        pages = preview.PageCount();
        printError = preview.Print();
        return int(QDialog::Rejected);
    });
    form.bbPrintCheckResult->click();
    ReportPrinterName = savedPrinter;
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(printError, "");
    const QDir out(dir.path());
    const QStringList pdfs = out.entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = testsupport::pdfText(out.filePath(pdfs.first()));
    for (const char* expected : {"衣物盘点清单", "当前流程", "G2", "G3", "送洗", "合计:2件"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    form.CompareWithFile(dir.filePath("missing.txt"));
    EXPECT_TRUE(dialogs.shown("文件不存在"));
    EXPECT_EQ(model->item(0, 8)->text().isEmpty(), false);
}

TEST_P(StockTakeTest, RunsWithRealDialogs)
{
    testsupport::CurrentDataModule current(*dm);
    QTemporaryDir dir;
    const QString file = scannedFile(dir, "G4\r\n");
    testsupport::Robot robot;
    robot.act = [&](QWidget* w) {
        if (auto* chooser = qobject_cast<QFileDialog*>(w)) {
            // Deferred to the chooser's own event loop, so the box is filled and accepted only
            // once the dialog runs.
            QTimer::singleShot(0, chooser, [chooser, file] {
                // The path typed into its name box, then its "open" button.
                if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(file);
                // accept is protected in QFileDialog but public in QDialog; the virtual call still
                // reaches the file dialog's own version.
                static_cast<QDialog*>(chooser)->accept();
            });
            return true;
        }
        return testsupport::answerYes(w);
    };
    robot.start();
    TfrmSal_CheckMast form;
    // Queued before execModal and run by its event loop, since that call returns only when the
    // form closes.
    QTimer::singleShot(0, &form, [&] {
        form.cbType->setCurrentIndex(3);
        form.bbNext->click();
        QEventLoop read;
        QObject::connect(&form, &TfrmSal_CheckMast::compared, &read, &QEventLoop::quit);
        QTimer::singleShot(10000, &read, &QEventLoop::quit);
        form.BitBtn4->click();
        if (form.IsReading())
            read.exec();
        form.CompareWithFile(dir.filePath("missing.txt"));
        form.bbClose->click();
    });
    EXPECT_EQ(ui::execModal(form), int(QDialog::Rejected));
    EXPECT_EQ(robot.seen, QStringList({"QFileDialog", "文件不存在"}));
    ASSERT_EQ(form.Rows().size(), 1u);
    EXPECT_EQ(form.Rows()[0].sIsExist, "√");
}

// TEST_P cases run only once they are instantiated, here for both engines. StockTakeScan uses no
// database and runs once.
RUN_ON_BOTH_ENGINES(StockTakeTest);

} // namespace
