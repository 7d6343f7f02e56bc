/*
 * Records which worker carried out which washing step on a garment, and when. TWorkFlowEntry holds
 * the chosen worker and step and the list of garments, and does the checks and writes without
 * touching a widget; the form copies its boxes into it before loading or entering. The table of
 * garments mirrors that list row by row, so a row number serves as an index into it. A garment
 * number comes from typing or from the tag reader's timer, and both end in btnNewClick. Entering,
 * deleting and updating report failures as text, while the loading methods let database errors
 * through to the form.
 */
#include "counter/backoffice/uCenter_WorkFlowIn.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCenter_Clothes.h"
#include "counter/tables/uSystCenter_WorkFlow.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using counter::TtCenter_WorkFlow;
using counter::TtCenter_WorkFlowRec;

// ---- TWorkFlowEntry ----

int TWorkFlowEntry::IndexOf(const QString& seqNo) const
{
    // A plain search, giving -1 when the garment isn't listed; Enter uses it to catch repeats and
    // Delete to find the row to remove.
    for (size_t i = 0; i < Garments.size(); ++i)
        if (Garments[i].sSeqNo == seqNo)
            return static_cast<int>(i);
    return -1;
}

void TWorkFlowEntry::LoadGarmentList()
{
    if (!Chosen())
        return;
    TtCenter_WorkFlow rows(conn_);
    rows.LoadRecords({QStringLiteral(" where w.sEmployeeID=:sEmployeeID and w.nWorkFlow=:nWorkFlow and w.nSts=0"),
                      {{"sEmployeeID", WasherID}, {"nWorkFlow", FlowNo}}});
    // Cleared only after the query has succeeded, so an error thrown by LoadRecords leaves the
    // earlier list standing.
    Garments.clear();
    for (int i = 0; i < rows.Count(); ++i) {
        const TtCenter_WorkFlowRec& r = rows.Record(i);
        Garments.push_back({r.sSeqNo, r.sShopNo, r.sClothesName, r.sClothesNo, r.dtFlowIn});
    }
}

// Checks everything first, then writes in one transaction, and adds to Garments only after the
// commit. Refused means a check failed before anything was written; Failed means the database gave
// an error. message is set in both cases, while shown is filled only for Entered.
TWorkFlowEntry::Outcome TWorkFlowEntry::Enter(const QString& seqNo, QString& message, counter::TtSal_ClothesRec* shown)
{
    message.clear();
    const auto refuse = [&](const char* text) {
        message = QString::fromUtf8(text);
        return Outcome::Refused;
    };
    // The names are tested, not the numbers: the blank first item in each of the form's boxes has
    // an empty name, and that is what marks a missing choice.
    if (WasherName.isEmpty())
        return refuse("请选择洗衣工");
    if (FlowName.isEmpty())
        return refuse("请选择工序");
    if (seqNo.isEmpty())
        return refuse("请输入衣物编号");
    try {
        counter::TtSal_Clothes clothes(conn_);
        counter::TtSal_ClothesRec garment;
        if (!clothes.GetRecord(seqNo, garment))
            return refuse("该衣物编号不存在");
        if (garment.nTakeFlag != 0)
            return refuse("该衣物已取走");
        if (IndexOf(seqNo) >= 0)
            return refuse("该衣物已经录入");
        TtCenter_WorkFlow work(conn_);
        // Two results let the garment through: -1, where there is no row to remove first, and
        // ReWash, where the earlier row is replaced below. With any other status the step counts
        // as already done for this garment.
        const int status = work.GetStatus(seqNo, FlowNo);
        if (status != -1 && status != counter::WorkStatus::ReWash)
            return refuse("该衣物已经洗过，请确认是否需要返洗");

        // One reading of the clock serves the start time, the finish time and the listed row, so
        // the three can't differ.
        const QDateTime now = QDateTime::currentDateTime();
        TtCenter_WorkFlowRec r;
        r.sShopNo = shopNo_;
        r.sSeqNo = seqNo;
        r.sEmployeeID = WasherID;
        r.sEmployeeName = WasherName;
        r.nWorkFlow = FlowNo;
        r.sFlowName = FlowName;
        r.sClothesNo = garment.sClothesNo;
        r.dtFlowIn = r.dtFlowOut = now;
        r.nSts = counter::WorkStatus::Normal;
        // The re-wash row gives way to the new one in the same transaction.
        db::Transaction tx(conn_);
        // The order matters, as each part runs only if the one before it succeeded. The old row is
        // deleted only for a re-wash, the new one is inserted next, and the garment's position is
        // saved last. For a first wash the left side is true at once and no delete is sent.
        const bool written = (status != counter::WorkStatus::ReWash ||
                              work.DeleteRecords({QStringLiteral(" where sSeqNo=:sSeqNo and nWorkFlow=:nWorkFlow"),
                                                  {{"sSeqNo", seqNo}, {"nWorkFlow", FlowNo}}})) &&
                             work.InsertRecord(r) &&
                             counter::TtCenter_Clothes(conn_).SavePosition(seqNo, shopNo_, FlowNo, WasherID);
        // The commit isn't tried after a failed write. written then tells where the reason lies:
        // with the transaction if only the commit failed, otherwise with the connection.
        if (!written || !tx.commit()) {
            message = db::failureMessage(QStringLiteral("录入失败"), written ? tx.failure() : conn_.transactionFailure());
            return Outcome::Failed;
        }
        Garments.push_back({seqNo, shopNo_, garment.sClothesName, garment.sClothesNo, now});
        if (shown)
            *shown = garment;
        return Outcome::Entered;
    } catch (const db::Error& e) {
        message = db::failureMessage(QStringLiteral("录入失败"), e);
        return Outcome::Failed;
    }
}

// Reads the garment's rows for steps other than the current one, whoever did them. Errors aren't
// caught here; the form wraps the call and shows them.
std::vector<TDoneStep> TWorkFlowEntry::DoneSteps(const QString& seqNo)
{
    TtCenter_WorkFlow rows(conn_);
    rows.LoadRecords({QStringLiteral(" where w.sSeqNo=:sSeqNo and w.nWorkFlow<>:nWorkFlow"),
                      {{"sSeqNo", seqNo}, {"nWorkFlow", FlowNo}}});
    std::vector<TDoneStep> steps;
    for (int i = 0; i < rows.Count(); ++i)
        steps.push_back({rows.Record(i).sEmployeeName, rows.Record(i).sFlowName, rows.Record(i).dtFlowOut});
    return steps;
}

// Removes the garment's row for the current step only; its rows for other steps stay. The list is
// changed after the commit, so a failure leaves the garment both stored and listed.
bool TWorkFlowEntry::Delete(const QString& seqNo, QString& error)
{
    error.clear();
    try {
        TtCenter_WorkFlow work(conn_);
        db::Transaction tx(conn_);
        if (!work.DeleteRecords({QStringLiteral(" where sSeqNo=:sSeqNo and nWorkFlow=:nWorkFlow"),
                                 {{"sSeqNo", seqNo}, {"nWorkFlow", FlowNo}}})) {
            error = conn_.transactionFailure();
            return false;
        }
        if (!tx.commit()) {
            error = tx.failure();
            return false;
        }
    } catch (const db::Error& e) {
        error = e.text();
        return false;
    }
    // A garment that isn't in the list is no error: the database row is gone, and there is simply
    // nothing to take out here.
    const int i = IndexOf(seqNo);
    if (i >= 0)
        Garments.erase(Garments.begin() + i);
    return true;
}

// Writes status and remark in one transaction and leaves Garments alone, so the garment stays in
// the list until the list is loaded again.
bool TWorkFlowEntry::UpdateStatus(const QString& seqNo, int status, const QString& remark, QString& error)
{
    error.clear();
    try {
        db::Transaction tx(conn_);
        if (!TtCenter_WorkFlow(conn_).SetGarmentStatus(seqNo, status, remark)) {
            error = conn_.transactionFailure();
            return false;
        }
        if (!tx.commit()) {
            error = tx.failure();
            return false;
        }
        return true;
    } catch (const db::Error& e) {
        error = e.text();
        return false;
    }
}

// ---- TReadSeqNo ----

TReadSeqNo::TReadSeqNo(TfrmCenter_WorkFlowIn& form) : QObject(&form), form_(form), timer_(new QTimer(this))
{
    // Once a second. The timer has no stop method for the form to call: it looks at the check box
    // on each tick and stops itself when the box is off. Running() can therefore stay true for up
    // to a second after the box is cleared.
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!form_.chkAutoRead->isChecked()) {
            timer_->stop();
            return;
        }
        form_.ReadTagOnce();
    });
}

// Starting an active timer would restart its interval, so a repeated call is ignored. The first
// read comes one second after the start, not at once.
void TReadSeqNo::Execute()
{
    if (!timer_->isActive())
        timer_->start();
}

bool TReadSeqNo::Running() const { return timer_->isActive(); }

// ---- TfrmCenter_WorkFlowIn ----

namespace {

// Adds a caption with an empty label beside it and returns the label, for ShowGarment to fill and
// ClearGarment to empty. The captions go through fromUtf8 because they hold Chinese text, the
// object names are plain Latin.
QLabel* detail(QFormLayout* layout, QWidget* owner, const char* caption, const char* name)
{
    auto* l = new QLabel(owner);
    l->setObjectName(QString::fromLatin1(name));
    layout->addRow(QString::fromUtf8(caption), l);
    return l;
}

QTableWidget* grid(QWidget* owner, const QStringList& headers, const std::vector<int>& widths)
{
    auto* g = new QTableWidget(0, int(headers.size()), owner);
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->setWordWrap(false);
    // A width of 0 leaves the column at its default. In the garment table, given 90, 0, 60 and
    // 120, that is the column with the garment's name.
    for (size_t i = 0; i < widths.size(); ++i)
        if (widths[i] > 0)
            g->setColumnWidth(int(i), widths[i]);
    ui::ShowByKeys(g);
    return g;
}

QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm")); }

// Enter in a box runs an action.
class EnterKey final : public QObject {
public:
    EnterKey(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        // Qt reports the main Enter key and the one on the number pad as different keys, so both
        // are tested.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        f_();
        // Returning true ends the key press here. Passed on, it could reach the dialog, where
        // Enter presses a default button.
        return true;
    }

private:
    std::function<void()> f_;
};

} // namespace

TfrmCenter_WorkFlowIn::TfrmCenter_WorkFlowIn(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), Entry(dmDatabase->adoCnn, dmDatabase->ShopNo)
{
    setObjectName(QStringLiteral("frmCenter_WorkFlowIn"));
    setWindowTitle(titleText);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lkcbEmployee = new QComboBox(this);
    lkcbEmployee->setObjectName(QStringLiteral("lkcbEmployee"));
    lkcbWorkFlow = new QComboBox(this);
    lkcbWorkFlow->setObjectName(QStringLiteral("lkcbWorkFlow"));
    // Wide enough for a washer's or a step's name.
    for (QComboBox* box : {lkcbEmployee, lkcbWorkFlow}) {
        box->setMinimumContentsLength(8);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    edtClothesNo = new QLineEdit(this);
    edtClothesNo->setObjectName(QStringLiteral("edtClothesNo"));
    btnNew = new QPushButton(QStringLiteral("新增"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    top->addWidget(new QLabel(QStringLiteral("员工"), this));
    top->addWidget(lkcbEmployee);
    top->addWidget(new QLabel(QStringLiteral("工序"), this));
    top->addWidget(lkcbWorkFlow);
    top->addWidget(new QLabel(QStringLiteral("衣物条码"), this));
    top->addWidget(edtClothesNo);
    top->addWidget(btnNew);
    top->addWidget(btnDelete);
    outer->addLayout(top);

    auto* body = new QHBoxLayout;
    grdClothes = grid(this,
                      {QStringLiteral("衣物编号"), QStringLiteral("衣物名称"), QStringLiteral("所属门店"),
                       QStringLiteral("开始时间")},
                      {90, 0, 60, 120});
    grdClothes->setObjectName(QStringLiteral("DBGridEh2"));
    body->addWidget(grdClothes, 1);
    auto* right = new QVBoxLayout;
    auto* details = new QFormLayout;
    lblShopNo = detail(details, this, "店号", "lblShopNo");
    lblShopName = detail(details, this, "", "lblShopName");
    lblGrade = detail(details, this, "档次", "lblGrade");
    lblSpeed = detail(details, this, "快慢", "lblSpeed");
    lblColor = detail(details, this, "颜色", "lblColor");
    lblBrand = detail(details, this, "品牌", "lblBrand");
    lblFlaw = detail(details, this, "瑕疵", "lblFlaw");
    lblAdjunct = detail(details, this, "附件", "lblAdjunct");
    lblRequest = detail(details, this, "要求", "lblRequest");
    lblEffect = detail(details, this, "效果", "lblEffect");
    cbSts = new QComboBox(this);
    cbSts->addItems({QStringLiteral("正常"), QStringLiteral("返洗"), QStringLiteral("洗坏")});
    Memo1 = new QPlainTextEdit(this);
    Memo1->setMaximumHeight(60);
    btnInput = new QPushButton(QStringLiteral("更新"), this);
    details->addRow(QStringLiteral("状态"), cbSts);
    details->addRow(QStringLiteral("备注"), Memo1);
    details->addRow(btnInput);
    right->addLayout(details);
    right->addWidget(new QLabel(QStringLiteral("已完成的工序："), this));
    grdWorkFlow =
        grid(this, {QStringLiteral("姓名"), QStringLiteral("工序名称"), QStringLiteral("完成时间")}, {80, 100, 120});
    right->addWidget(grdWorkFlow);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    chkAutoRead = new QCheckBox(QStringLiteral("自动读卡"), this);
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    bottom->addWidget(chkAutoRead);
    bottom->addStretch();
    bottom->addWidget(btnCancel);
    outer->addLayout(bottom);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a box would
    // then press one of them as well.
    for (QPushButton* b : {btnNew, btnDelete, btnInput, btnCancel})
        b->setAutoDefault(false);

    // The two lists to choose from; a failing query keeps the form from opening.
    lkcbEmployee->addItem(QString(), QString());
    dmDatabase->adoCnn.select(QStringLiteral("select * from tCenter_Washer"), {}, [&](const QSqlQuery& q) {
        lkcbEmployee->addItem(db::Connection::readText(q.value(QStringLiteral("sEmployeeName"))),
                              db::Connection::readText(q.value(QStringLiteral("sEmployeeID"))));
    });
    // The blank first item means nothing is chosen. Its empty data reads as step 0, but it is the
    // empty name that makes Enter refuse.
    lkcbWorkFlow->addItem(QString(), QVariant());
    dmDatabase->adoCnn.select(QStringLiteral("select * from tCenter_WorkFlowSet"), {}, [&](const QSqlQuery& q) {
        lkcbWorkFlow->addItem(db::Connection::readText(q.value(QStringLiteral("sFlowName"))),
                              db::Connection::readInt(q.value(QStringLiteral("nFlowNo"))));
    });
    lkcbEmployee->setCurrentIndex(0);
    lkcbWorkFlow->setCurrentIndex(0);

    Reader = new TReadSeqNo(*this);
    // activated is sent only when the user picks an item, so setting the index in code, as above,
    // loads nothing.
    connect(lkcbEmployee, &QComboBox::activated, this, &TfrmCenter_WorkFlowIn::LoadGarmentList);
    connect(lkcbWorkFlow, &QComboBox::activated, this, &TfrmCenter_WorkFlowIn::LoadGarmentList);
    edtClothesNo->installEventFilter(new EnterKey(this, [this] { btnNewClick(); }));
    connect(btnNew, &QPushButton::clicked, this, &TfrmCenter_WorkFlowIn::btnNewClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmCenter_WorkFlowIn::btnDeleteClick);
    connect(btnInput, &QPushButton::clicked, this, &TfrmCenter_WorkFlowIn::btnInputClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdClothes, &QTableWidget::cellClicked, this, [this](int row, int) { ShowGarmentOfRow(row); });
    // Enter shows the garment in hand, as a click does.
    ui::ChooseByKeys(grdClothes, [this](const QModelIndex& at) { ShowGarmentOfRow(at.row()); });
    // Follows each change of the current row, by mouse, by arrow keys or from code, and reads only
    // the finished steps. The garment's details wait for a click or Enter. The range test covers
    // row -1, sent when no cell is current.
    connect(grdClothes, &QTableWidget::currentCellChanged, this, [this](int row, int) {
        if (row >= 0 && row < int(Entry.Garments.size()))
            showDoneSteps(Entry.Garments[size_t(row)].sSeqNo);
    });
    // Only switching on needs a call; after switching off, the reader's next tick notices and
    // stops the timer.
    connect(chkAutoRead, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Reader->Execute();
    });
    resize(900, 560);
}

TfrmCenter_WorkFlowIn::~TfrmCenter_WorkFlowIn() = default;

void TfrmCenter_WorkFlowIn::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    ClearGarment();
}

// QDialog sends both accept and reject through here, so the reader is switched off whichever way
// the form closes.
void TfrmCenter_WorkFlowIn::done(int r)
{
    chkAutoRead->setChecked(false); // the reader stops at once: it runs on this thread
    TfrmBase::done(r);
}

// Entry never looks at the widgets, so this has to run before a load or an entry; otherwise the
// work would be booked on the previous choice.
void TfrmCenter_WorkFlowIn::chooseFromBoxes()
{
    Entry.WasherID = lkcbEmployee->currentData().toString();
    Entry.WasherName = lkcbEmployee->currentText();
    Entry.FlowNo = lkcbWorkFlow->currentData().toInt();
    Entry.FlowName = lkcbWorkFlow->currentText();
}

void TfrmCenter_WorkFlowIn::LoadGarmentList()
{
    chooseFromBoxes();
    if (!Entry.Chosen())
        return;
    RunShowingDbError([&] { Entry.LoadGarmentList(); });
    fillGarments();
}

void TfrmCenter_WorkFlowIn::fillGarments()
{
    // Changing the number of rows can move the current cell, and each such signal would run a
    // query for the finished steps. The block ends with this method, so a caller's later
    // setCurrentCell is noticed again.
    const QSignalBlocker block(grdClothes);
    grdClothes->setRowCount(int(Entry.Garments.size()));
    // Table row i has to stay Garments[i], because the click, delete and update handlers look
    // garments up by row number. Sorting the table alone would break that.
    for (size_t i = 0; i < Entry.Garments.size(); ++i) {
        const TWorkFlowListRow& g = Entry.Garments[i];
        const QStringList cells{g.sSeqNo, g.sClothesName, g.sShopNo, stamp(g.dtFlowIn)};
        for (int c = 0; c < cells.size(); ++c)
            grdClothes->setItem(int(i), c, new QTableWidgetItem(cells[c]));
    }
}

QString TfrmCenter_WorkFlowIn::currentSeqNo() const
{
    const int row = grdClothes->currentRow();
    return row >= 0 && row < int(Entry.Garments.size()) ? Entry.Garments[size_t(row)].sSeqNo : QString();
}

// Shared by the button, Enter in the box and the tag reader. A refused number stays in the box to
// be corrected; after an entry or a database failure the box is cleared for the next garment.
void TfrmCenter_WorkFlowIn::btnNewClick()
{
    chooseFromBoxes();
    const QString seqNo = edtClothesNo->text().trimmed();
    QString message;
    counter::TtSal_ClothesRec garment;
    const TWorkFlowEntry::Outcome outcome = Entry.Enter(seqNo, message, &garment);
    if (outcome == TWorkFlowEntry::Outcome::Refused) {
        ui::showMessage(message, this);
        return;
    }
    if (outcome == TWorkFlowEntry::Outcome::Entered) {
        // With hasStep false ShowGarment puts the status back to normal but leaves the remark box
        // as it is, which is why Memo1 is cleared separately.
        ShowGarment(garment, 0, QString(), false);
        Memo1->clear();
        fillGarments();
        // Enter appends, so the new garment is in the last row. Making it current also brings up
        // its finished steps through the currentCellChanged handler.
        grdClothes->setCurrentCell(int(Entry.Garments.size()) - 1, 0);
    } else if (!message.isEmpty()) {
        ui::showMessage(message, this);
    }
    edtClothesNo->clear();
}

void TfrmCenter_WorkFlowIn::btnDeleteClick()
{
    const QString seqNo = currentSeqNo();
    if (seqNo.isEmpty()) {
        ui::showMessage(QStringLiteral("请选择要删除的衣物"), this);
        return;
    }
    QString error;
    if (Entry.Delete(seqNo, error)) {
        fillGarments();
        // The labels still describe the deleted garment, so they are emptied along with the
        // refreshed list.
        ClearGarment();
    } else {
        ui::showMessage(db::failureMessage(QStringLiteral("删除失败"), error), this);
    }
}

void TfrmCenter_WorkFlowIn::btnInputClick()
{
    const QString seqNo = currentSeqNo();
    if (seqNo.isEmpty())
        return;
    // The order must match the items of cbSts: normal, re-wash, damaged. ShowGarment holds the
    // reverse mapping, so a new status has to be added in all three places.
    static const int statuses[] = {counter::WorkStatus::Normal, counter::WorkStatus::ReWash,
                                   counter::WorkStatus::Damaged};
    // A box without a selection gives -1, which is raised to 0 and so saved as normal.
    const int status = statuses[qBound(0, cbSts->currentIndex(), 2)];
    QString error;
    if (!Entry.UpdateStatus(seqNo, status, Memo1->toPlainText(), error))
        ui::showMessage(QStringLiteral("更新失败：") + error, this);
}

void TfrmCenter_WorkFlowIn::showDoneSteps(const QString& seqNo)
{
    // Declared outside the guarded call, so after a failed query it is still empty and the table
    // is cleared instead of keeping another garment's steps.
    std::vector<TDoneStep> steps;
    RunShowingDbError([&] { steps = Entry.DoneSteps(seqNo); });
    grdWorkFlow->setRowCount(int(steps.size()));
    for (size_t i = 0; i < steps.size(); ++i) {
        grdWorkFlow->setItem(int(i), 0, new QTableWidgetItem(steps[i].sEmployeeName));
        grdWorkFlow->setItem(int(i), 1, new QTableWidgetItem(steps[i].sFlowName));
        grdWorkFlow->setItem(int(i), 2, new QTableWidgetItem(stamp(steps[i].dtDate)));
    }
}

void TfrmCenter_WorkFlowIn::ShowGarmentOfRow(int row)
{
    if (row < 0 || row >= int(Entry.Garments.size()))
        return;
    const QString seqNo = Entry.Garments[size_t(row)].sSeqNo;
    showDoneSteps(seqNo);
    RunShowingDbError([&] {
        TtCenter_WorkFlowRec step;
        // The step is read again from the database, because the listed row carries neither status
        // nor remark. hasStep is false when no row exists for this garment and step, and the
        // status box then falls back to normal.
        const bool hasStep = TtCenter_WorkFlow(dmDatabase->adoCnn).GetRecord(seqNo, Entry.FlowNo, step);
        counter::TtSal_ClothesRec garment;
        counter::TtSal_Clothes(dmDatabase->adoCnn).GetRecord(seqNo, garment);
        ShowGarment(garment, step.nSts, step.sRemarks, hasStep);
    });
}

void TfrmCenter_WorkFlowIn::ShowGarment(const counter::TtSal_ClothesRec& g, int status, const QString& remark,
                                        bool hasStep)
{
    lblShopNo->setText(dmDatabase->ShopNo);
    lblShopName->setText(dmDatabase->CompanyShortName);
    lblColor->setText(g.sColorName);
    lblBrand->setText(g.sBrandName);
    lblFlaw->setText(g.sFlawName);
    lblAdjunct->setText(g.sAdjunctName);
    lblRequest->setText(g.sCustomerRequest);
    lblEffect->setText(g.sEffName);
    lblGrade->setText(g.sGradeName);
    lblSpeed->setText(g.sSpeedName);
    if (!hasStep) {
        cbSts->setCurrentIndex(0);
        return;
    }
    // Any status other than re-wash and damaged is shown as normal, the first item.
    cbSts->setCurrentIndex(status == counter::WorkStatus::ReWash ? 1 : status == counter::WorkStatus::Damaged ? 2 : 0);
    Memo1->setPlainText(remark);
}

// Empties the labels only; the status, the remark and the two tables keep their contents.
void TfrmCenter_WorkFlowIn::ClearGarment()
{
    for (QLabel* l :
         {lblShopNo, lblShopName, lblGrade, lblSpeed, lblColor, lblBrand, lblFlaw, lblAdjunct, lblRequest, lblEffect})
        l->clear();
}

// Runs on each tick of the reader. It needs a chosen worker and step, since without them every tag
// would bring up a refusal message.
void TfrmCenter_WorkFlowIn::ReadTagOnce()
{
    if (!chkAutoRead->isChecked() || lkcbWorkFlow->currentText().isEmpty() || lkcbEmployee->currentText().isEmpty())
        return;
    if (!dmDatabase->Card)
        return;
    QString tag;
    dmDatabase->Card->ReadGarmentTag(dmDatabase->M1Machine, dmDatabase->M1Port, tag);
    // A tag left lying on the reader is entered once, not every second. If the ticks read A, A,
    // nothing, A, then A is entered on the first and the fourth, because the empty read in between
    // resets LastTag.
    if (tag == LastTag)
        return;
    // Remembered before btnNewClick, which may show a message. Should the timer tick while that
    // message is open, the same tag is already known and isn't entered again.
    LastTag = tag;
    edtClothesNo->setText(tag);
    if (!tag.isEmpty())
        btnNewClick();
}
