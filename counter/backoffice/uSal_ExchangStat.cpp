/*
 * Sums one period and shows the result as closing text that can be printed. The first show fills
 * the pickers with today and the times kept in the ini file and computes at once; the query button
 * checks the period and computes again. Both meet in compute, which fills Records and writes
 * Memo1, and printing takes its text from there. Closing the form writes the two times back for
 * the next opening.
 */
#include "counter/backoffice/uSal_ExchangStat.h"

#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uDatabase.h"
#include "counter/sales/uSal_RecClose.h"
#include "counter/core/uIniKeys.h"
#include "counter/sales/uSal_ShiftClose.h"
#include "counter/tables/uSystSal_Record.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
const QString timeFormat = QStringLiteral("hh:mm");
}

namespace {
// "06:00", and "6:00" as a hand-edited file may have it.
QTime timeOfDay(const QString& text)
{
    // Text that fits neither form, an empty one included, comes back as an invalid time, which
    // ReadSummaryTimes tests for.
    const QTime t = QTime::fromString(text.trimmed(), timeFormat);
    return t.isValid() ? t : QTime::fromString(text.trimmed(), QStringLiteral("h:mm"));
}
} // namespace

std::pair<QTime, QTime> ReadSummaryTimes(const QString& programFolder)
{
    const QTime start = timeOfDay(inikeys::readText(programFolder, inikeys::StartTime));
    const QTime end = timeOfDay(inikeys::readText(programFolder, inikeys::EndTime));
    // One bad value discards the good one too: 08:00 with an unreadable end gives 06:00 and 06:00,
    // not 08:00 and 06:00.
    if (!start.isValid() || !end.isValid())
        return {QTime(6, 0), QTime(6, 0)};
    return {start, end};
}

// Stores two-digit hours, the form timeOfDay tries first; seconds are dropped.
void WriteSummaryTimes(const QString& programFolder, const QTime& start, const QTime& end)
{
    inikeys::writeText(programFolder, inikeys::StartTime, start.toString(timeFormat));
    inikeys::writeText(programFolder, inikeys::EndTime, end.toString(timeFormat));
}

TfrmSal_ExchangStat::TfrmSal_ExchangStat(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), Records(std::make_unique<counter::TtSal_Record>(dmDatabase->adoCnn))
{
    FiltersOnly = true;
    setWindowTitle(QStringLiteral("营业汇总"));
    auto timePicker = [this] {
        auto* t = new QTimeEdit(this);
        t->setDisplayFormat(timeFormat);
        return t;
    };
    dtpStartDate = NewDatePicker(QDate(), this);
    dtpStartTime = timePicker();
    dtpEndDate = NewDatePicker(QDate(), this);
    dtpEndTime = timePicker();

    Memo1 = NewShiftTextBox(this);

    auto* period = new QGridLayout;
    period->addWidget(new QLabel(QStringLiteral("起止时间"), this), 0, 0);
    period->addWidget(dtpStartDate, 0, 1);
    period->addWidget(dtpStartTime, 0, 2);
    period->addWidget(new QLabel(QStringLiteral("截止时间"), this), 1, 0);
    period->addWidget(dtpEndDate, 1, 1);
    period->addWidget(dtpEndTime, 1, 2);
    period->setColumnStretch(3, 1);

    bbNext = new QPushButton(QStringLiteral("查询"), this);
    bbPrint = new QPushButton(QStringLiteral("打印"), this);
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    connect(bbNext, &QPushButton::clicked, this, &TfrmSal_ExchangStat::bbNextClick);
    connect(bbPrint, &QPushButton::clicked, this, &TfrmSal_ExchangStat::bbPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSal_ExchangStat::btnCancelClick);

    auto* body = new QHBoxLayout;
    body->addWidget(Memo1, 1);
    body->addLayout(NewShiftTextNotes(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {bbNext, bbPrint, btnCancel})
        buttons->addWidget(b);
    auto* root = new QVBoxLayout(this);
    root->addLayout(period);
    root->addLayout(body, 1);
    root->addLayout(buttons);
}

// Defaulted here because the header only declares TtSal_Record, and unique_ptr needs the whole
// type to delete it.
TfrmSal_ExchangStat::~TfrmSal_ExchangStat() = default;

void TfrmSal_ExchangStat::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    const auto [start, end] = ReadSummaryTimes(dmDatabase->ProgramFolder());
    const QDate today = Clock::now().date();
    dtpStartDate->setDate(today);
    dtpEndDate->setDate(today);
    dtpStartTime->setTime(start);
    dtpEndTime->setTime(end);
    // The stored times may give an empty period (both 06:00): it shows zeros.
    compute();
}

void TfrmSal_ExchangStat::done(int result)
{
    // A form that was never shown still has the pickers' initial times, and writing those would
    // overwrite the stored ones.
    if (shown_)
        WriteSummaryTimes(dmDatabase->ProgramFolder(), dtpStartTime->time(), dtpEndTime->time());
    TfrmBase::done(result);
}

void TfrmSal_ExchangStat::bbNextClick()
{
    const QDateTime start(dtpStartDate->date(), dtpStartTime->time());
    const QDateTime end(dtpEndDate->date(), dtpEndTime->time());
    // Date and time are compared together, so 23:00 today to 06:00 tomorrow passes. Equal ends
    // pass too and give an empty period.
    if (end < start) {
        ui::showMessage(QStringLiteral("截止时间不能早于起止时间"), this);
        return;
    }
    compute();
}

void TfrmSal_ExchangStat::compute()
{
    const QDateTime start(dtpStartDate->date(), dtpStartTime->time());
    const QDateTime end(dtpEndDate->date(), dtpEndTime->time());
    // The old record goes first so that Record(0) is the one just computed. -1 and the empty text
    // ask for every POS and every operator. A database error skips setPlainText, so the box keeps
    // its former text.
    RunShowingDbError([&] {
        Records->ClearRecords();
        Records->ComputeShift(-1, QString(), start, end, 0);
        TdmDatabase& dm = *dmDatabase;
        Memo1->setPlainText(
            ShiftCloseLines(Records->Record(0), dm.ShopNo, dm.nPrintor, Clock::now(), TShiftText::Summary).join(u'\n'));
    });
}

// Prints the box as it stands: pickers changed since the last query have no effect on the paper.
void TfrmSal_ExchangStat::bbPrintClick() { PrintShiftCloseText(*dmDatabase, Memo1->toPlainText(), this); }

void TfrmSal_ExchangStat::btnCancelClick() { reject(); }
