/*
 * Sends ticked garments of an order back to be washed again, on top of the shared steps of
 * TfrmAfterSales. LoadGarments reads the order's lines and garments afresh into lines_ and
 * garments_, which run in parallel: the same index means the same row in both, and Commit hands
 * both on with the ticked indexes. Committed then carries the ticked garments over to ClothesList.
 */
#include "counter/sales/uSal_ReturnWash.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uAfterSales.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace counter;

TfrmSal_ReturnWash::TfrmSal_ReturnWash(QWidget* owner)
    : TfrmAfterSales(owner,
                     {FunctionNo::ReWash, QStringLiteral("返洗"), QStringLiteral("请在要返洗衣物前打‘√’："),
                      QStringLiteral("返洗原因"), QStringLiteral("请选择要返洗的衣服"), QStringLiteral("返洗成功")})
{
    MakeFrame();
    cbPrintSum = new QComboBox(this);
    // The order of the entries matters: SlipCopies returns the index as the number of copies, 0
    // for "不打印" up to 3 for "一式三份". With nothing chosen it is -1.
    cbPrintSum->addItems(
        {QStringLiteral("不打印"), QStringLiteral("只打一份"), QStringLiteral("一式二份"), QStringLiteral("一式三份")});
    cbPrintSum->setCurrentIndex(-1);

    auto* left = new QVBoxLayout;
    auto* date = new QHBoxLayout;
    date->addWidget(new QLabel(QStringLiteral("填单日期："), this));
    date->addWidget(lbRefundDate, 1);
    left->addLayout(date);
    AddGarments(left);
    auto* copies = new QHBoxLayout;
    copies->addWidget(new QLabel(QStringLiteral("单据"), this));
    copies->addWidget(cbPrintSum, 1);
    LayOut(left, copies, 820, 520);
}

TfrmSal_ReturnWash::~TfrmSal_ReturnWash() = default;

void TfrmSal_ReturnWash::LoadGarments()
{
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
    // Stops at the shorter of the two, so no row lacks its partner: three lines and two garments
    // give two rows.
    for (int i = 0; i < lines.Count() && i < garments.Count(); ++i) {
        lines_.push_back(lines.Record(i));
        garments_.push_back(garments.Record(i));
    }
}

std::optional<QString> TfrmSal_ReturnWash::Question() { return QStringLiteral("是否返洗，请确认"); }

aftersales::TOutcome TfrmSal_ReturnWash::Commit(const std::vector<int>& ticked, const aftersales::TActor& who)
{
    // The ticked indexes apply to lines_ and garments_ alike, so neither may be sorted or filtered
    // alone after loading.
    return aftersales::SaveReWash(dm_.adoCnn, OrderRec, lines_, garments_, ticked, Memo1->toPlainText(), who);
}

// Matches by order number and sequence number, not by position, because ClothesList need not be in
// the order garments_ was loaded in. Without a list there is nothing to update.
void TfrmSal_ReturnWash::Committed()
{
    if (!ClothesList)
        return;
    for (int i : ticked_)
        for (auto& rec : ClothesList->Records)
            if (rec->sDocNo == garments_[size_t(i)].sDocNo && rec->sSeqNo == garments_[size_t(i)].sSeqNo)
                *rec = garments_[size_t(i)];
}

int TfrmSal_ReturnWash::SlipCopies() const { return cbPrintSum->currentIndex(); }

// Reads the tag from the line, not the garment; i must be below the size of lines_.
QString TfrmSal_ReturnWash::TagOf(size_t i) const { return lines_[i].sSeqNo; }

QString TfrmSal_ReturnWash::PrintFilled(TAfterSalesSlip& slip)
{
    return PrintReWashSlip(ReceiptSettingsOf(dm_, 0), slip);
}

bool OpenReturnWash(QWidget* owner, const TtSal_RecMastRec& order, TtSal_Clothes& garments)
{
    // The form exists just for this call, and the result of RunAfterSales is passed on.
    TfrmSal_ReturnWash form(owner);
    return RunAfterSales(form, order, garments);
}
