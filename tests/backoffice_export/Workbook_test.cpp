/*
 * Drives the xlsx writer through the Workbook interface and judges it by what it leaves on disk.
 * Good files are read back through readback::readXlsx, while failed saves are checked by comparing
 * the folder's names and the old file's bytes before and after. The tests do not check single
 * write calls; a bad write is expected to show in the result of save(). Held and streamed storage
 * must give the same results, except that streamed rows have to arrive in order.
 */
#include "XlsxReadBack.h"

#include "platform/spreadsheet/MemoryWorkbook.h"
#include "platform/spreadsheet/XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <unistd.h>

using spreadsheet::CellFormat;
using spreadsheet::RowStorage;
using spreadsheet::Workbook;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so the before and after comparison also works
    // where out.xlsx is missing or is a folder. Telling missing from empty is left to entries().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes reach the file at the latest when QFile closes on return.
    f.write(data);
}

QStringList entries(const QString& folder)
{
    // Hidden names are listed too, so a temporary file left beside the target would show up.
    // Sorting by name makes two listings comparable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class XlsxFolder : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

class XlsxRoundTrip : public XlsxFolder, public ::testing::WithParamInterface<RowStorage> {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so the folder check has to be called by hand. The
        // FAIL or skip below likewise keeps the body from running.
        XlsxFolder::SetUp();
        if (!readback::unzipAvailable()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "the unzip program is needed to read workbooks back";
            GTEST_SKIP() << "the unzip program is not installed; workbooks cannot be read back";
        }
    }
    readback::Book readBack(const QString& path)
    {
        QString error;
        auto book = readback::readXlsx(path, &error);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // An unreadable file gives an empty book, and the caller's check on the number of sheets
        // then ends the test.
        EXPECT_TRUE(book) << error.toStdString();
        return book.value_or(readback::Book{});
    }
};

// Held or streamed, the same calls give the same file.
TEST_P(XlsxRoundTrip, CellsFontsRowFormatsAndGridLinesComeBack)
{
    const QString path = at("out.xlsx");
    writeFile(path, "an older file that the save replaces");

    auto book = spreadsheet::newXlsxWorkbook(GetParam());
    ASSERT_EQ(book->addSheet(), 0);
    ASSERT_EQ(book->addSheet(), 1);
    EXPECT_EQ(book->sheetCount(), 2);
    // The third field is bold and the fourth is text wrapping, as the checks on the styles read
    // back show.
    const CellFormat heading{QStringLiteral("宋体"), 10, true, false, {}};
    const CellFormat small{{}, 9, false, true, {}};
    book->writeText(0, 0, 0, QStringLiteral("单号"), heading);
    book->writeText(0, 0, 1, QStringLiteral("000123"));
    // Set before the row's cells are written; the cell at (1, 1) has no format of its own and must
    // come back with this one.
    book->setRowFormat(0, 1, small);
    book->writeText(0, 1, 0, QStringLiteral("两行\n文字"), small);
    book->writeText(0, 1, 1, QStringLiteral("takes the row's format"));
    book->writeText(0, 1, 2, QStringLiteral("<&>\""), small);
    book->writeText(1, 2, 3, QStringLiteral("x"));
    book->setPrintGridLines(1, true);
    const auto saved = book->save(path);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();

    // Nothing but the target may remain, so a temporary file left by the save would fail here.
    EXPECT_EQ(entries(dir.path()), QStringList{"out.xlsx"});
    const readback::Book back = readBack(path);
    ASSERT_EQ(back.sheets.size(), 2u);
    const readback::Sheet& s1 = back.sheets[0];
    const readback::Sheet& s2 = back.sheets[1];
    EXPECT_EQ(s1.name, "Sheet1");
    EXPECT_EQ(s2.name, "Sheet2");

    EXPECT_EQ(s1.text(0, 0), "单号");
    EXPECT_EQ(s1.text(0, 1), "000123"); // stays text: leading zeros kept
    EXPECT_EQ(s1.text(1, 0), "两行\n文字");
    EXPECT_EQ(s1.text(1, 2), "<&>\"");
    // Two cells in row 0 and three in row 1; the row format must not add a cell of its own.
    EXPECT_EQ(s1.cells.size(), 5u);
    EXPECT_EQ(s2.text(2, 3), "x");

    const readback::Style& h = s1.cells.at({0, 0}).style;
    EXPECT_EQ(h.fontName, "宋体");
    EXPECT_EQ(h.fontSize, 10);
    EXPECT_TRUE(h.bold);
    EXPECT_FALSE(h.wrapText);
    const readback::Style& plain = s1.cells.at({0, 1}).style;
    EXPECT_FALSE(plain.bold);
    EXPECT_NE(plain.fontSize, 9);
    // A cell given the format itself, one that takes it from the row, and the row's own style must
    // all agree.
    for (const auto& style : {s1.cells.at({1, 0}).style, s1.cells.at({1, 1}).style, s1.rowStyles.at(1)}) {
        EXPECT_EQ(style.fontSize, 9);
        EXPECT_TRUE(style.wrapText);
        EXPECT_FALSE(style.bold);
    }
    EXPECT_EQ(s1.rowStyles.size(), 1u);

    // Grid lines were switched on for the second sheet alone, so the first shows the default.
    EXPECT_FALSE(s1.printGridLines);
    EXPECT_TRUE(s2.printGridLines);
}

INSTANTIATE_TEST_SUITE_P(Storage, XlsxRoundTrip, ::testing::Values(RowStorage::Held, RowStorage::Streamed),
                         [](const auto& info) { return info.param == RowStorage::Held ? "Held" : "Streamed"; });

// A streamed workbook takes each sheet's rows in order and refuses a row
// before the last one written (the file writer would drop it), in the file
// writer and in the test double alike; a held one takes any order.
TEST(StreamedRows, AnEarlierRowIsRefusedNotLost)
{
    using Step = std::function<void(Workbook&)>;
    const auto cell = [](int sheet, int row, int column) {
        // Captured by value, because the step runs long after these parameters are gone.
        return Step([=](Workbook& b) { b.writeText(sheet, row, column, QStringLiteral("x")); });
    };
    const auto rowFormat = [](int sheet, int row) {
        return Step([=](Workbook& b) { b.setRowFormat(sheet, row, CellFormat{{}, 9, false, true, {}}); });
    };
    // The flag speaks for streamed storage only, as held storage must take every case. Order is
    // kept for each sheet: sheet 0 going 5, 6 while sheet 1 goes 0, 1 is fine, but sheet 1 going
    // 3, 2 is refused even with a write to sheet 0 in between. Gaps are allowed, as from row 1 to
    // row 4 in the first case.
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool streamedTakesIt;
    } cases[] = {
        {"rows in order, a row's cells in any order",
         {cell(0, 0, 2), cell(0, 0, 0), rowFormat(0, 0), rowFormat(0, 1), cell(0, 1, 0), cell(0, 4, 1)},
         true},
        {"each sheet keeps its own order", {cell(0, 5, 0), cell(1, 0, 0), cell(0, 6, 0), cell(1, 1, 0)}, true},
        {"a cell of an earlier row", {cell(0, 2, 0), cell(0, 1, 0)}, false},
        {"a row format of an earlier row", {cell(0, 2, 0), rowFormat(0, 1)}, false},
        {"a cell of an earlier row of the second sheet", {cell(1, 3, 0), cell(0, 9, 0), cell(1, 2, 0)}, false},
    };
    spreadsheet::MemoryWorkbookFactory memory;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        std::function<std::unique_ptr<Workbook>(RowStorage)> create;
    } writers[] = {
        {"file", [](RowStorage s) { return spreadsheet::newXlsxWorkbook(s); }},
        {"memory", [&](RowStorage s) { return memory.create(s); }},
    };
    for (const auto& w : writers)
        for (const auto& c : cases)
            for (RowStorage storage : {RowStorage::Held, RowStorage::Streamed}) {
                // Two writers, five cases and two storages make 20 runs, so a failure needs this
                // trace to tell which one it was.
                SCOPED_TRACE(std::string(w.name) + ", " + c.name +
                             (storage == RowStorage::Held ? ", held" : ", streamed"));
                auto book = w.create(storage);
                book->addSheet();
                book->addSheet();
                for (const Step& step : c.steps)
                    step(*book);
                const QString path = dir.filePath(QStringLiteral("out.xlsx"));
                // A file left by an earlier run would otherwise spoil the check that a refused
                // save leaves none.
                QFile::remove(path);
                const auto saved = book->save(path);
                const bool taken = storage == RowStorage::Held || c.streamedTakesIt;
                EXPECT_EQ(saved.ok, taken) << saved.error.toStdString();
                if (!taken) {
                    // The wording tells this refusal from a save that failed for some other
                    // reason.
                    EXPECT_TRUE(saved.error.contains(QStringLiteral("in order"))) << saved.error.toStdString();
                    EXPECT_FALSE(QFile::exists(path));
                }
            }
}

// Counts this process's descriptors through Linux's /proc. QDir::System is needed to list links
// whose target is no plain file or is already deleted. The count includes the entries "." and ".."
// and the descriptor reading the folder, so only the difference between two counts means anything.
int openFiles() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System).size()); }

// A workbook given up unsaved holds no file open afterwards, however many
// rows it had taken (streamed rows wait in files of their own).
TEST(UnsavedWorkbook, LeavesNoFileOpen)
{
    for (RowStorage storage : {RowStorage::Held, RowStorage::Streamed}) {
        SCOPED_TRACE(storage == RowStorage::Held ? "held" : "streamed");
        const int before = openFiles();
        {
            // The inner block destroys the workbook, without a save, before the files are counted
            // again.
            auto book = spreadsheet::newXlsxWorkbook(storage);
            for (int s = 0; s < 3; ++s) {
                book->addSheet();
                for (int r = 0; r < 2000; ++r)
                    book->writeText(s, r, 0, QStringLiteral("row %1").arg(r));
            }
        }
        EXPECT_EQ(openFiles(), before);
    }
}

struct FailureCase {
    const char* name;
    std::function<void(const QString& folder)> prepare; // files that are there before the save
    QString target;                                     // relative to the folder
    std::function<void(Workbook&)> fill;
    RowStorage storage = RowStorage::Held;
};

// GoogleTest finds this by the type's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class XlsxSaveFailure : public XlsxFolder, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(XlsxSaveFailure, ReportsAnErrorAndChangesNothingOnDisk)
{
    const FailureCase& c = GetParam();
    c.prepare(dir.path());
    // Taken after prepare, so that the files and folders it made count as the state to be kept.
    const QStringList before = entries(dir.path());
    const QString oldFile = at("out.xlsx");
    const QByteArray oldBytes = contents(oldFile);

    auto book = spreadsheet::newXlsxWorkbook(c.storage);
    book->addSheet();
    // A good cell comes first, so that the failure can only stem from the case's own step or its
    // target.
    book->writeText(0, 0, 0, QStringLiteral("a"));
    c.fill(*book);
    const auto saved = book->save(at(c.target));

    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.error.isEmpty());
    EXPECT_EQ(entries(dir.path()), before);
    EXPECT_EQ(contents(oldFile), oldBytes);
}

const auto nothing = [](const QString&) {};
const auto oldFile = [](const QString& folder) { writeFile(folder + "/out.xlsx", "old"); };
const auto noMore = [](Workbook&) {};

// The first two cases fail because of the target, the others because of what was written. Limits
// are passed by one: a text of MaxTextLength + 1 characters, and row MaxRows, which is the first
// one outside when rows count from 0. Sheet 3 is asked for when only sheet 0 was added.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxSaveFailure,
    ::testing::Values(
        FailureCase{"FolderMissing", nothing, "missing/out.xlsx", noMore},
        FailureCase{"TargetIsAFolder", [](const QString& folder) { ASSERT_TRUE(QDir(folder).mkdir("out.xlsx")); },
                    "out.xlsx", noMore},
        FailureCase{"TextLongerThanACellHolds", oldFile, "out.xlsx",
                    [](Workbook& b) { b.writeText(0, 1, 0, QString(Workbook::MaxTextLength + 1, 'x')); }},
        FailureCase{"RowOutsideTheSheet", oldFile, "out.xlsx",
                    [](Workbook& b) { b.writeText(0, Workbook::MaxRows, 0, "x"); }},
        FailureCase{"SheetThatDoesNotExist", oldFile, "out.xlsx", [](Workbook& b) { b.setRowFormat(3, 0, {}); }},
        FailureCase{"EarlierRowOfAStreamedSheet", oldFile, "out.xlsx",
                    [](Workbook& b) {
                        // The test body has already written row 0, so row 5 is in order and row 4
                        // is the step back.
                        b.writeText(0, 5, 0, "x");
                        b.writeText(0, 4, 0, "y");
                    },
                    RowStorage::Streamed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XlsxFolder, ReadOnlyFolderOrFileRefusesTheSave)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the super-user";
    const QString locked = at("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    // Without the write permission no file can be made in the folder, but it can still be entered
    // and listed, which the check on its entries needs.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    writeFile(at("readonly.xlsx"), "old");
    ASSERT_TRUE(QFile::setPermissions(at("readonly.xlsx"), QFile::ReadOwner));

    // The second target lies in a writable folder, where the system would allow a new file to be
    // renamed over it, so the save has to heed the file's own permissions.
    for (const QString& target : {locked + "/out.xlsx", at("readonly.xlsx")}) {
        auto book = spreadsheet::newXlsxWorkbook();
        book->addSheet();
        EXPECT_FALSE(book->save(target).ok) << target.toStdString();
    }
    EXPECT_TRUE(entries(locked).isEmpty());
    EXPECT_EQ(contents(at("readonly.xlsx")), "old");
    // Write permission is given back before QTemporaryDir removes the tree at the end of the test.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
