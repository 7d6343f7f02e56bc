/*
 * Finds stored closing records by day, operator and POS and shows the chosen one again as closing
 * text. A query builds the condition from the boxes, loads Records and lists one caption for each
 * record. Selecting a caption formats that record into Memo1, and printing sends the text held
 * there. List row and index in Records stand for the same record, so the two must change together.
 */
#include "counter/backoffice/uSal_SaleQuery.h"

#include "counter/backoffice/uReportGrid.h"
#include "counter/core/uDatabase.h"
#include "counter/sales/uSal_RecClose.h"
#include "counter/sales/uSal_ShiftClose.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSal_Record.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using counter::TtSal_RecordRec;

// The days apply to dtEnd, so a shift begun one evening and closed at 02:00 counts for the later
// day. An empty operator and POS -1 add no condition; POS 0 does.
db::Where ClosingRecordWhere(const QDate& start, const QDate& end, const QString& employeeId, int posNo)
{
    db::Where w(QStringLiteral(" where 1 = 1"));
    AppendDayRange(w, QStringLiteral("dtEnd"), start, end);
    if (!employeeId.isEmpty()) {
        w.text += QStringLiteral(" and sEmployeeID = :sEmployeeID");
        w.params.push_back({QStringLiteral("sEmployeeID"), employeeId});
    }
    if (posNo != -1) {
        w.text += QStringLiteral(" and nPos = :nPos");
        w.params.push_back({QStringLiteral("nPos"), posNo});
    }
    return w;
}

// The operator follows the day with nothing between: operator 07 at POS 2 gives the day and then
// "07-2". Two closings of one day may share a caption; rows are told apart by position, not by
// caption.
QString ClosingRecordCaption(const TtSal_RecordRec& r)
{
    return r.dtEnd.toString(QStringLiteral("yyyy-MM-dd")) + r.sEmployeeID + QStringLiteral("-") +
           QString::number(r.nPos);
}

TfrmSal_SaleQuery::TfrmSal_SaleQuery(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), Records(std::make_unique<counter::TtSal_Record>(dmDatabase->adoCnn))
{
    FiltersOnly = true;
    setWindowTitle(QStringLiteral("结账查询"));
    dtpstart = NewDatePicker(QDate(), this);
    dtpEnd = NewDatePicker(QDate(), this);
    lcbOperator = new QComboBox(this);
    lcbPos = new QComboBox(this);

    bbNext = new QPushButton(QStringLiteral("查询"), this);
    bbPrint = new QPushButton(QStringLiteral("打印"), this);
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    connect(bbNext, &QPushButton::clicked, this, &TfrmSal_SaleQuery::bbNextClick);
    connect(bbPrint, &QPushButton::clicked, this, &TfrmSal_SaleQuery::bbPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSal_SaleQuery::btnCancelClick);

    auto* filter = new QGridLayout;
    filter->addWidget(new QLabel(QStringLiteral("开始日期"), this), 0, 0);
    filter->addWidget(dtpstart, 0, 1);
    filter->addWidget(new QLabel(QStringLiteral("收 银 员"), this), 0, 2);
    filter->addWidget(lcbOperator, 0, 3);
    filter->addWidget(bbNext, 0, 4);
    filter->addWidget(new QLabel(QStringLiteral("结束日期"), this), 1, 0);
    filter->addWidget(dtpEnd, 1, 1);
    filter->addWidget(new QLabel(QStringLiteral("收 银 点"), this), 1, 2);
    filter->addWidget(lcbPos, 1, 3);
    filter->addWidget(bbPrint, 1, 4);
    filter->addWidget(btnCancel, 1, 5);
    filter->setColumnStretch(3, 1);

    lvClose = new QListWidget(this);
    lvClose->setMinimumWidth(180);
    connect(lvClose, &QListWidget::currentRowChanged, this, &TfrmSal_SaleQuery::lvCloseSelectItem);
    ui::ShowByKeys(lvClose); // the arrows show each record
    Memo1 = NewShiftTextBox(this);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(lvClose);
    splitter->addWidget(Memo1);
    splitter->setStretchFactor(1, 1);

    auto* root = new QVBoxLayout(this);
    root->addLayout(filter);
    root->addWidget(splitter, 1);

    // Comes last, as it fills the two boxes made above.
    openLookups();
}

TfrmSal_SaleQuery::~TfrmSal_SaleQuery() = default;

void TfrmSal_SaleQuery::openLookups()
{
    // The blank items go in before the loads, so both boxes can ask for everything even when a
    // load fails. Without the -1 item an empty POS box would have no current data, and toInt would
    // turn that into POS 0.
    lcbOperator->addItem(QString(), QString());
    lcbPos->addItem(QString(), -1);
    RunShowingDbError([&] {
        for (const auto& [id, name] : LoadOperators(dmDatabase->adoCnn))
            lcbOperator->addItem(name + QStringLiteral("  ") + id, id);
    });
    // Loaded apart from the operators, so a failure in one leaves the other box filled.
    RunShowingDbError([&] {
        counter::TtSal_MoneyBox boxes(dmDatabase->adoCnn);
        boxes.LoadRecords();
        for (const auto& b : boxes.Records)
            lcbPos->addItem(QString::number(b->nPosNo), b->nPosNo);
    });
}

void TfrmSal_SaleQuery::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    // Read once, so both dates come from the same moment even around midnight.
    const QDateTime now = Clock::now();
    dtpstart->setDate(now.addDays(-1).date());
    dtpEnd->setDate(now.date());
}

void TfrmSal_SaleQuery::bbNextClick()
{
    if (dtpEnd->date() < dtpstart->date()) {
        ui::showMessage(QStringLiteral("结束日期不能早于开始日期"), this);
        return;
    }
    const db::Where where = ClosingRecordWhere(dtpstart->date(), dtpEnd->date(), lcbOperator->currentData().toString(),
                                               lcbPos->currentData().toInt());
    const bool loaded = RunShowingDbError([&] { Records->LoadRecords(where); });
    // The list shows what is held now: nothing after a failed load.
    if (!loaded)
        Records->ClearRecords();
    // Records already holds the new result while the list still shows the old one, and a row
    // signal now would format a record that does not match its caption. Signals are back on before
    // setCurrentRow, which makes lvCloseSelectItem show the first record.
    lvClose->blockSignals(true);
    lvClose->clear();
    for (const auto& r : Records->Records)
        lvClose->addItem(ClosingRecordCaption(*r));
    lvClose->blockSignals(false);
    if (Records->Count() > 0)
        lvClose->setCurrentRow(0);
}

void TfrmSal_SaleQuery::lvCloseSelectItem(int row)
{
    // The row is -1 when the list has no current item.
    if (row < 0 || row >= Records->Count())
        return;
    TdmDatabase& dm = *dmDatabase;
    Memo1->setPlainText(
        ShiftCloseLines(Records->Record(row), dm.ShopNo, dm.nPrintor, Clock::now(), TShiftText::ClosingRecord)
            .join(u'\n'));
}

void TfrmSal_SaleQuery::bbPrintClick() { PrintShiftCloseText(*dmDatabase, Memo1->toPlainText(), this); }

void TfrmSal_SaleQuery::btnCancelClick() { reject(); }
