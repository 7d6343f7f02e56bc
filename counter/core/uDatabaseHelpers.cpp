/*
 * Collects shared helpers for text, grid export, passwords, lookups, dates and the clock check.
 * Text that leaves as bytes is first turned into GBK, so positions and escapes count GBK bytes.
 * Exports describe their rows through a callback that reads the model while the file is being
 * written, so the model must stay alive and unchanged until then. The TdmDatabase queries run on
 * its connection adoCnn, and the lookups tell "no row" from a value by whether the returned
 * variant is valid. ScrambleText and UnscrambleText are a pair: a change to one needs the matching
 * change in the other.
 */
#include "counter/core/uDatabaseHelpers.h"

#include "counter/core/uCheckPsw.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uStringTable.h"
#include "counter/tables/TableFrame.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/drawer/Drawer.h"
#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"
#include "platform/text/Gbk.h"
#include "platform/types/Clock.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableView>

#include <stdexcept>
#include <vector>

namespace {

// The lead bytes of two-byte GBK characters are 0x81 to 0xFE; 0x80 and 0xFF count as single bytes.
bool isLeadByte(unsigned char b) { return b > 0x80 && b < 0xFF; }

// Fetches every row of a model that loads lazily, so "all rows" means all;
// then the grid's list in the layout, each row's texts read from the model as
// the row is written (a long list is never held a second time as text).
TExportRows modelExportRows(TExportLayout layout, const QString& title, const QTableView& grid,
                            QAbstractItemModel& model)
{
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    const std::vector<int> cols = VisibleGridColumns(grid);
    QStringList headings;
    for (int c : cols)
        headings << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The row count is fixed here, which is why the fetching comes first. The callback holds the
    // model by reference but its own copy of the column list, and it appends to the list it is
    // given.
    return GridExportRows(layout, title, headings, size_t(model.rowCount()),
                          [&model, cols](size_t r, QVariantList& cells) {
                              for (int c : cols)
                                  cells << model.data(model.index(int(r), c), Qt::DisplayRole).toString();
                          });
}

const QString kClockRefused = QStringLiteral("电脑时间被修改,请与管理员联系");

// The scrambled form starts with this byte; decoding reads it back from the
// text, so its value only has to be the same for every text scrambled here.
constexpr int kScrambleStart = 0x6B;

// Pads to two digits, so 10 gives "0A". UnscrambleText relies on every byte taking exactly two
// characters.
QString hexByte(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

QByteArray scrambleKey(const QString& key)
{
    // An empty key is refused because the scrambler takes its key position modulo the key length,
    // which would then divide by zero.
    const QByteArray k = gbk::fromUnicode(key);
    if (k.isEmpty())
        throw std::invalid_argument("scrambling key is empty");
    return k;
}

void kickDrawer(const QString& programFolder)
{
    // The device of a port name can be set in poscfg.ini [Ports] (LPT1=/dev/usb/lp1).
    const QString configured =
        programFolder.isEmpty()
            ? QString()
            : drawer::anchorFileTarget(TIniFile(programFolder + QStringLiteral("poscfg.ini"))
                                           .ReadString(QStringLiteral("Ports"), DrawerPort, QString()),
                                       programFolder);
    // A failed kick is reported to the user and not passed on, so callers carry on as if it had
    // worked. The folder is joined to the file name without a separator and must therefore end
    // with one; an empty folder skips the ini file.
    const drawer::Result r = drawer::kick(DrawerPort, configured);
    if (!r.ok)
        ui::messageBox(ui::applicationTitle(),
                       QStringLiteral("数据发送失败！") + r.error + QStringLiteral("\n打印机可能没有打开电源！"),
                       ui::Buttons::Ok, ui::Icon::Critical);
}

} // namespace

// ---------------------------------------------------------------------------
// Text

QString FitText(const QString& text, int n, int mode)
{
    return mode == 1 ? gbk::fitLeft(text, n) : gbk::fitRight(text, n);
}

QString DbcsCopy(const QString& text, int first, int last)
{
    // first and last are 1-based byte positions, and a character is copied whole when its first
    // byte lies between them. In "A中B" the bytes are A=1, 中=2 and 3, B=4: the range 2 to 2 gives
    // "中", while 3 to 4 gives only "B".
    const QByteArray bytes = gbk::fromUnicode(text);
    QByteArray out;
    // Walk the characters from the start so that a position is always known
    // to be a character's first byte or its second.
    qsizetype pos = 0; // 0-based
    while (pos < bytes.size() && pos < qsizetype(last)) {
        // A lead byte at the very end has no partner and counts as one byte, so the copy never
        // reads past the data.
        const bool wide = isLeadByte(static_cast<unsigned char>(bytes[pos])) && pos + 1 < bytes.size();
        const qsizetype len = wide ? 2 : 1;
        if (pos + 1 >= first)
            out.append(bytes.constData() + pos, len);
        pos += len;
    }
    return gbk::toUnicode(out);
}

QString UrlEncode(const QString& text) { return UrlEncodeBytes(gbk::fromUnicode(text)); }

QString UrlEncodeBytes(const QByteArray& bytes)
{
    // Only ASCII letters and digits stay as they are and a space becomes a plus, so "a-b" gives
    // "a%2Db". Through UrlEncode, "中" becomes "%D6%D0", its GBK bytes rather than its UTF-8 ones.
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and
        // give wrong hex digits.
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ')
            out += u'+';
        else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            out += QChar(b);
        else
            out += u'%' + hexByte(b);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Spreadsheet export

std::vector<int> VisibleGridColumns(const QTableView& grid)
{
    std::vector<int> cols;
    const QAbstractItemModel* model = grid.model();
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; model && visual < model->columnCount(); ++visual) {
        // Walks the header from left to right and maps each place to its model column, so dragged
        // columns keep their screen order. With column 2 dragged to the front of 0, 1, 2 and
        // column 1 hidden, the result is 2, 0.
        const int logical = header ? header->logicalIndex(visual) : visual;
        if (logical >= 0 && !grid.isColumnHidden(logical))
            cols.push_back(logical);
    }
    return cols;
}

void SelectLastGridRow(QTableView& grid)
{
    QAbstractItemModel* model = grid.model();
    if (!model || model->rowCount() == 0)
        return;
    // The current cell goes to the first visible column, or to column 0 when every column is
    // hidden.
    const std::vector<int> cols = VisibleGridColumns(grid);
    grid.setCurrentIndex(model->index(model->rowCount() - 1, cols.empty() ? 0 : cols.front()));
}

TExportRows GridExportRows(TExportLayout layout, const QString& title, const QStringList& headings, size_t rows,
                           std::function<void(size_t, QVariantList&)> cells)
{
    std::vector<QVariantList> head;
    if (layout == TExportLayout::StringTable)
        head.push_back({QString(), QString(), title});
    // The heading row is added even when there are no headings, so the data starts at row 1, or at
    // row 2 in the StringTable layout with its title row. There, 10 data rows make 12 in all, and
    // row 2 asks the callback for data row 0.
    head.emplace_back();
    for (const QString& h : headings)
        head.back() << h;
    // Must be taken before head is moved into the lambda below, which leaves the local vector
    // without its rows.
    const size_t above = head.size();
    return {above + rows, [head = std::move(head), above, cells = std::move(cells)](size_t r, QVariantList& out) {
                if (r < above)
                    out = head[r];
                else
                    cells(r - above, out);
            }};
}

void ExportGridToExcel(const QString& title, QTableView& grid)
{
    QAbstractItemModel* model = grid.model();
    if (!model)
        return;
    // Comes before the selection because it fetches the rows still waiting in the model; otherwise
    // the "last row" would only be the last one loaded so far.
    const TExportRows rows = modelExportRows(TExportLayout::StringTable, title, grid, *model);
    SelectLastGridRow(grid);
    ExportRows(TExportLayout::StringTable, QApplication::activeWindow(), {}, rows);
}

void TdmDatabase::SaveGridAsXls(const QString& defaultFileName, QTableView& grid)
{
    // An empty name means no file was chosen, and nothing is written. A grid without a model still
    // goes on to WriteExport, with default rows.
    const QString file = AskExportFile(TExportLayout::GridSheet, grid.window(), defaultFileName);
    if (file.isEmpty())
        return;
    TExportRows rows;
    if (QAbstractItemModel* model = grid.model())
        rows = modelExportRows(TExportLayout::GridSheet, {}, grid, *model);
    TellExportResult(grid.window(), file, WriteExport(TExportLayout::GridSheet, file, rows));
}

// ---------------------------------------------------------------------------
// Passwords and the cash drawer

bool TdmDatabase::CheckOperatorPassword(const QString& operatorId, const QString& password)
{
    counter::TtSys_Employee operators(adoCnn);
    if (operators.CheckPassword(operatorId, password))
        return true;
    // The maintenance account is tried only after the operator's own password fails. An empty
    // account name switches this off; without that test an empty operator id would match it.
    const QString& maintenance = Install->MaintenanceAccountName();
    return !maintenance.isEmpty() && operatorId == maintenance && Install->CheckSuperUserPassword(password);
}

void TdmDatabase::OpenCashDrawer()
{
    // The dialog closes accepted only on the operator's own password.
    TfrmCheckPsw form;
    if (ui::execModal(form) == QDialog::Accepted)
        kickDrawer(ProgramFolder());
}

void KickCashDrawer() { kickDrawer(dmDatabase ? dmDatabase->ProgramFolder() : QString()); }

bool TdmDatabase::CheckCardPassword(const QString& cardNo, const QString& password)
{
    // Stays false when no row has this card number. If several rows do, one match is enough, and
    // the test of ok below keeps a later row from undoing it.
    bool ok = false;
    adoCnn.select(QStringLiteral("select sPsw from tCst_Card where sCardNo=:sCardNo"), {{"sCardNo", cardNo}},
                  [&](const QSqlQuery& q) {
                      // A card that never had a password (read in from another
                      // system, or from before passwords) takes an empty one.
                      const QString stored = db::Connection::readText(tables::rowValue(q, 0));
                      if (!ok)
                          ok = stored.isEmpty() ? password.isEmpty() : secret::VerifyPassword(stored, password);
                  });
    return ok;
}

// ---------------------------------------------------------------------------
// Lookups

QString TdmDatabase::GetOperatorName(const QString& employeeId)
{
    return db::Connection::readText(
        adoCnn.scalar(QStringLiteral("Select sEmployeeName from tSys_Operator where sEmployeeID=:sEmployeeID"),
                      {{"sEmployeeID", employeeId}}));
}

QString TdmDatabase::GetWasherName(const QString& employeeId)
{
    return db::Connection::readText(
        adoCnn.scalar(QStringLiteral("Select sEmployeeName from tCenter_Washer where sEmployeeID=:sEmployeeID"),
                      {{"sEmployeeID", employeeId}}));
}

QString TdmDatabase::GetCardTypeName(int typeNo) { return counter::TtCst_CardType(adoCnn).GetTypeName(typeNo); }

int TdmDatabase::GetCardDateType(int typeNo)
{
    return db::Connection::readInt(adoCnn.scalar(
        QStringLiteral("select nDateType from tCst_CardType where nTypeNo=:nTypeNo"), {{"nTypeNo", typeNo}}));
}

Currency TdmDatabase::GetExchangeBalance(const QString& docNo)
{
    const QVariant v = adoCnn.scalar(QStringLiteral("select cLeftAmt from tCst_CardExchange where sDocNo=:sDocNo"),
                                     {{"sDocNo", docNo}});
    return db::Connection::readCurrency(v);
}

int TdmDatabase::GetGarmentHookNo(const QString& docNo, const QString& seqNo)
{
    const QVariant v =
        adoCnn.scalar(QStringLiteral("select nHookNo from tSal_Clothes where sDocNo=:sDocNo and sSeqNo=:sSeqNo"),
                      {{"sDocNo", docNo}, {"sSeqNo", seqNo}});
    // -1 means there is no such garment, which keeps it apart from a stored hook number of 0.
    return v.isValid() ? db::Connection::readInt(v) : -1;
}

bool TdmDatabase::IsGarmentUntaken(const QString& seqNo)
{
    // False covers both a garment already taken and an unknown number, since only the presence of
    // a row counts.
    return adoCnn
        .scalar(QStringLiteral("select 1 from tSal_Clothes where sSeqNo=:sSeqNo and nTakeFlag = 0"),
                {{"sSeqNo", seqNo}})
        .isValid();
}

int TdmDatabase::ReadDisType()
{
    return db::Connection::readInt(adoCnn.scalar(QStringLiteral("Select nDisType from tSys_GeneralSet")));
}

namespace {
// Kept in one place so that the read-ahead and the later read use exactly the same statement.
QString hangStepRead() { return QStringLiteral("Select nHang from tSys_GeneralSet"); }
} // namespace

void TdmDatabase::ReadHangStepAhead() { adoCnn.readAhead(hangStepRead()); }

bool TdmDatabase::IsHangStepOn()
{
    const QVariant v = adoCnn.scalar(hangStepRead());
    // Without a settings row the step counts as on, the same as the cached nHang.
    return !v.isValid() || db::Connection::readInt(v) == 1;
}

// ---------------------------------------------------------------------------
// Dates

QDateTime TdmDatabase::ValidityEndDate(int n, int unit)
{
    // An invalid date-time is returned for a count of zero or less and for an unknown unit, so
    // callers must test for it. The units are 1 days, 2 weeks, 3 months and 4 years: 2 of unit 2
    // from 10 March gives the start of 24 March.
    if (n <= 0)
        return {};
    const QDate today = Clock::today();
    QDate end;
    switch (unit) {
    case 1: end = today.addDays(n); break;
    // Widened before multiplying, because a large n times 7 could overflow an int.
    case 2: end = today.addDays(qint64(n) * 7); break;
    case 3: end = today.addMonths(n); break; // 31 January + 1 month: the last day of February
    case 4: end = today.addYears(n); break;  // 29 February + 1 year: 28 February
    default: return {};
    }
    return dates::startOfDay(end);
}

void TdmDatabase::YearRange(int year, QDateTime& first, QDateTime& next)
{
    // next is the start of the following year and does not belong to the range, so compare with >=
    // first and < next. MonthRange works the same way.
    first = dates::startOfDay(QDate(year, 1, 1));
    next = dates::startOfDay(QDate(year + 1, 1, 1));
}

void TdmDatabase::MonthRange(int year, int month, QDateTime& first, QDateTime& next)
{
    const QDate start(year, month, 1);
    first = dates::startOfDay(start);
    // addMonths carries December into January of the next year, where month + 1 would give an
    // invalid month 13.
    next = dates::startOfDay(start.addMonths(1));
}

// ---------------------------------------------------------------------------
// Scrambler

QString TdmDatabase::ScrambleText(const QString& text, const QString& key)
{
    const QByteArray k = scrambleKey(key);
    const QByteArray bytes = gbk::fromUnicode(text);
    QString out = hexByte(kScrambleStart);
    int a = kScrambleStart;
    qsizetype keyPos = 0;
    for (const char ch : bytes) {
        const int b = static_cast<unsigned char>(ch);
        // Each byte is added to the previous scrambled byte, modulo 255, and then XORed with the
        // key byte. For "A" (65) with key "K" (75): 107 + 65 = 172, and 172 XOR 75 = 231, so the
        // result is "6BE7".
        a = ((a + b) % 255) ^ static_cast<unsigned char>(k[keyPos]);
        keyPos = (keyPos + 1) % k.size();
        out += hexByte(a);
    }
    return out;
}

QString TdmDatabase::UnscrambleText(const QString& scrambled, const QString& key)
{
    const QByteArray k = scrambleKey(key);
    // At least the start byte and one text byte are needed, two hex digits each, so the length is
    // even and pairAt never reads past the end.
    if (scrambled.size() < 4 || scrambled.size() % 2 != 0)
        throw std::invalid_argument("not a scrambled text");
    auto digit = [](QChar ch) {
        const char16_t u = ch.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        throw std::invalid_argument("not a scrambled text");
    };
    auto pairAt = [&](qsizetype i) { return digit(scrambled.at(i)) * 16 + digit(scrambled.at(i + 1)); };
    int a = pairAt(0);
    qsizetype keyPos = 0;
    QByteArray out;
    for (qsizetype i = 2; i < scrambled.size(); i += 2) {
        const int b = pairAt(i);
        const int c = b ^ static_cast<unsigned char>(k[keyPos]);
        keyPos = (keyPos + 1) % k.size();
        // Undoes the sum modulo 255. For "6BE7" and key "K", 231 XOR 75 = 172, and 172 - 107 = 65,
        // which is "A". When the sum had wrapped, 255 is added back: from 200, adding 100 gave 45,
        // and 45 - 200 + 255 = 100.
        out.append(char(a < c ? c - a : c - a + 255));
        // The chain runs over the scrambled bytes, not the decoded ones, just as ScrambleText
        // built it.
        a = b;
    }
    return gbk::toUnicode(out);
}

// ---------------------------------------------------------------------------
// Clock

bool TdmDatabase::CheckClock()
{
    const QDate today = Clock::today();
    // A till without a row in tSal_MoneyBox is treated as stored today, so it passes and nothing
    // is updated.
    const QVariant v =
        adoCnn.scalar(QStringLiteral("select dtYmd from tSal_MoneyBox where nPosNo=:nPosNo"), {{"nPosNo", PosNo}});
    // Only the dates count; a stored day that is not set counts as long ago.
    const QDate stored = v.isValid() ? db::Connection::readDateTime(v).date() : today;
    // A stored day later than today means the clock has gone back, and the check fails. The same
    // day passes without a write, so the update below runs only when the date has moved forward.
    if (stored >= today) {
        if (stored == today)
            return true;
        ui::showMessage(kClockRefused);
        return false;
    }
    // A jump of 180 days or more is refused as well; 179 days still passes. The stored day is left
    // alone on refusal, so the check keeps failing until the clock or the row is changed.
    if (!stored.isValid() || stored.daysTo(today) >= 180) {
        ui::showMessage(kClockRefused);
        return false;
    }
    try {
        db::Transaction tx(adoCnn);
        adoCnn.exec(QStringLiteral("update tSal_MoneyBox set dtYmd=:dtYmd where nPosNo=:nPosNo"),
                    {{"dtYmd", dates::startOfDay(today)}, {"nPosNo", PosNo}});
        static_cast<void>(tx.commit()); // not stored: see below
    } catch (const db::Error&) {
        // The guard has rolled back; a business day that could not be stored
        // does not stop the operator.
    }
    return true;
}

// ---------------------------------------------------------------------------
// Card answers

bool TdmDatabase::IsOneKeyPerCard() const { return false; }

QString TdmDatabase::GetM1KeySuffix() const { return Install->M1KeySuffix(); }
