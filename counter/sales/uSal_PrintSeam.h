#pragma once
// What a saved order prints: the receipt copies and the garment labels. The
// printing code installs the printer; until then a save prints nothing.

#include <QString>

#include <functional>
#include <vector>

namespace counter {
struct TtSal_RecMastRec;
struct TtSal_RecDetlRec;
struct TtSal_ClothesRec;
struct TtSal_ServicePlusRec;
struct TtCst_CardRec;
} // namespace counter

// Which save the print follows.
enum class TOrderPrintMode {
    NewOrder = 0,
    PickupPayment = 1,
    ExtraCharges = 2,
    UnpaidOrder = 3,
    Reprint = 4, // pickup's one copy again, with the storage fee of today on the header
};

struct TOrderPrintJob {
    QString docNo;
    TOrderPrintMode mode = TOrderPrintMode::NewOrder;
    int receiptCopies = 0;         // chosen in the payment window (0: no receipt)
    bool askBetweenCopies = false; // config.ini [Pos] ShowPrint 1, not for unpaid orders
    bool labels = false;           // garment labels (new and unpaid orders)
    // The saved order as the receipts show it; the header carries the change.
    const counter::TtSal_RecMastRec* header = nullptr;
    const std::vector<counter::TtSal_RecDetlRec>* lines = nullptr;
    const std::vector<counter::TtSal_ClothesRec>* garments = nullptr;
    const std::vector<std::vector<counter::TtSal_ServicePlusRec>>* extras = nullptr; // per line
    const counter::TtCst_CardRec* card = nullptr;                                    // nullptr without a card
};

// Prints the job; returns the error text, empty on success.
using TOrderPrinter = std::function<QString(const TOrderPrintJob&)>;
void SetOrderPrinter(TOrderPrinter printer);
// The printer in force; empty when none is installed.
const TOrderPrinter& OrderPrinter();
