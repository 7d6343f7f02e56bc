#include "counter/sales/uSal_ReturnWash.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uAfterSales.h"
#include "counter/sales/uAfterSalesView.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace counter;

TfrmSal_ReturnWash::TfrmSal_ReturnWash(QWidget* owner)
    : TfrmSal_ReturnWash(owner, FunctionNo::ReWash, QStringLiteral("返洗"))
{
}

TfrmSal_ReturnWash::TfrmSal_ReturnWash(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), dm_(*dmDatabase)
{
    setWindowTitle(QStringLiteral("返洗"));
    lbRefundDate = new QLabel(this);
    lvClothes = NewTickList(this);
    Memo1 = NewReasonBox(this);
    approver = new TApproverBox(dm_.adoCnn, this);
    summary = new TOrderSummary(this);
    cbPrintSum = new QComboBox(this);
    cbPrintSum->addItems(
        {QStringLiteral("不打印"), QStringLiteral("只打一份"), QStringLiteral("一式二份"), QStringLiteral("一式三份")});
    cbPrintSum->setCurrentIndex(-1);
    bbSave = new QPushButton(QStringLiteral("确定"), this);
    bbClose = new QPushButton(QStringLiteral("关闭"), this);

    auto* left = new QVBoxLayout;
    auto* date = new QHBoxLayout;
    date->addWidget(new QLabel(QStringLiteral("填单日期："), this));
    date->addWidget(lbRefundDate, 1);
    left->addLayout(date);
    left->addWidget(new QLabel(QStringLiteral("请在要返洗衣物前打‘√’："), this));
    left->addWidget(lvClothes, 1);
    left->addWidget(new QLabel(QStringLiteral("返洗原因"), this));
    left->addWidget(Memo1);
    auto* copies = new QHBoxLayout;
    copies->addWidget(new QLabel(QStringLiteral("单据"), this));
    copies->addWidget(cbPrintSum, 1);
    LayOutAfterSales(this, left, summary, approver, copies, bbSave, bbClose);
    resize(820, 520);

    connect(bbSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSal_ReturnWash::~TfrmSal_ReturnWash() = default;

void TfrmSal_ReturnWash::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (loaded_)
        return;
    loaded_ = true;
    ShowOrderHead(*lbRefundDate, *summary, *approver, OrderRec);
    // The order's lines and garments, each in tag order: row i of the list is
    // line i and garment i.
    TtSal_RecDetl lines(dm_.adoCnn);
    TtSal_Clothes garments(dm_.adoCnn);
    RunShowingDbError([&] {
        lines.LoadRecords(
            {QStringLiteral(" where d.sDocNo=:sDocNo order by d.sDocNo, d.sSeqNo"), {{"sDocNo", OrderRec.sDocNo}}});
        garments.LoadRecords(
            {QStringLiteral(" where c.sDocNo=:sDocNo order by c.sDocNo, c.sSeqNo"), {{"sDocNo", OrderRec.sDocNo}}});
    });
    lines_.clear();
    garments_.clear();
    for (int i = 0; i < lines.Count() && i < garments.Count(); ++i) {
        lines_.push_back(lines.Record(i));
        garments_.push_back(garments.Record(i));
    }
    FillTickList(*lvClothes, garments_);
}

bool TfrmSal_ReturnWash::Save()
{
    QString refusal;
    if (!approver->Check(FunctionNo::ReWash, QString(), refusal))
        return false;
    if (!refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return false;
    }
    const std::vector<int> ticked = TickedRows(*lvClothes);
    if (ticked.empty()) {
        ui::showMessage(QStringLiteral("请选择要返洗的衣服"), this);
        return false;
    }
    if (ui::messageBox(QStringLiteral("询问"), QStringLiteral("是否返洗，请确认"), ui::Buttons::YesNo,
                       ui::Icon::Warning, this) != ui::Answer::Yes)
        return false;
    const aftersales::TActor who{dm_.PosNo, dm_.OperatorID, approver->Approver()->sEmployeeID};
    const aftersales::TOutcome out =
        aftersales::SaveReWash(dm_.adoCnn, OrderRec, lines_, garments_, ticked, Memo1->toPlainText(), who);
    if (!out.done) {
        ui::showMessage(out.refusal.isEmpty() ? db::failureMessage(QStringLiteral("保存错误"), out.cause) : out.refusal,
                        this);
        return false;
    }
    Saved = 1;
    ticked_ = ticked;
    if (ClothesList) {
        for (int i : ticked)
            for (auto& rec : ClothesList->Records)
                if (rec->sDocNo == garments_[size_t(i)].sDocNo && rec->sSeqNo == garments_[size_t(i)].sSeqNo)
                    *rec = garments_[size_t(i)];
    }
    QString printError;
    for (int copy = 0; copy < cbPrintSum->currentIndex() && printError.isEmpty(); ++copy)
        printError = PrintSlip();
    if (!printError.isEmpty())
        ui::showMessage(QStringLiteral("打印失败"), this);
    ui::showMessage(QStringLiteral("返洗成功"), this);
    accept();
    return true;
}

QString TfrmSal_ReturnWash::PrintSlip()
{
    TAfterSalesSlip slip;
    slip.sSalNo = OrderRec.sDocNo;
    slip.sReason = Memo1->toPlainText();
    slip.sPermiter = approver->Approver() ? approver->Approver()->sEmployeeName : QString();
    for (int i : ticked_) {
        const TtSal_ClothesRec& g = garments_[size_t(i)];
        slip.garments.push_back({lines_[size_t(i)].sSeqNo, g.sClothesName, g.sColorName, g.sServiceName, -1, false});
    }
    return PrintReWashSlip(ReceiptSettingsOf(dm_, 0), slip);
}

bool OpenReturnWash(QWidget* owner, const TtSal_RecMastRec& order, TtSal_Clothes& garments)
{
    TfrmSal_ReturnWash form(owner);
    form.OrderRec = order;
    form.ClothesList = &garments;
    ui::execModal(form);
    return form.Saved == 1;
}
