#pragma once
// The short documents of the after-sales and garment-flow forms, printed on
// the receipt printer as page jobs: re-wash receipt, void voucher, refund
// receipt, the send, hang and transfer lists and the stock-take receipt.
// Each returns the printer's reason when it refused the job, else empty.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TReceiptSettings;
namespace counter {
struct TtSal_RecMastRec;
}

// One garment line of a slip.
struct TSlipGarment {
    QString sSeqNo;
    QString sClothesName;
    QString sColorName;
    QString sServiceName;
    int nHookNo = -1;     // the hook (hang and transfer lists)
    bool bReWash = false; // marked " 返洗" on the send list
};

// What the re-wash and refund receipts print besides the garments.
struct TAfterSalesSlip {
    QString sSalNo;    // the order number
    QString sReason;   // several lines
    QString sPermiter; // the approver's name
    // Refund only: the kind and the two amounts as typed.
    QString sType, sCashText, sTicketText;
    std::vector<TSlipGarment> garments;
};

// The six documents below print only for receipt styles 0 (58mm) and 1
// (88mm); any other style prints nothing and returns empty.
bool PrintsSlips(int nPrintor);

QString PrintReWashSlip(const TReceiptSettings& s, const TAfterSalesSlip& slip);
QString PrintRefundSlip(const TReceiptSettings& s, const TAfterSalesSlip& slip);
QString PrintVoidVoucher(const TReceiptSettings& s, const counter::TtSal_RecMastRec& order, const QString& reason,
                         const QString& permiter);

enum class TGarmentListKind { Send, Hang, Transfer };
// Nothing prints for an empty list. lastLine: the washing place as its
// drop-down shows it (send) or the storage place's name (hang, transfer).
QString PrintGarmentList(const TReceiptSettings& s, TGarmentListKind kind, const std::vector<TSlipGarment>& rows,
                         const QString& lastLine);

// The stock-take receipt, for every style: at most 50 rows per job, with a
// pause between jobs (wait receives milliseconds; empty waits while the
// window keeps working).
struct TStockTakeRow {
    QString sSeqNo, sClothesName, sColor;
};
QString PrintStockTakeReceipt(const TReceiptSettings& s, const std::vector<TStockTakeRow>& rows,
                              const std::function<void(int ms)>& wait = {});
