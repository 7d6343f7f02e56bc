#pragma once
// What every order receipt prints from: the order header, its lines, its
// garments, the member card and each garment's extras, and the shop's print
// settings as the data module holds them.

#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"

#include <QDateTime>
#include <vector>

class TdmDatabase;
namespace counter {
struct TtBas_ServicePlusRec;
struct TtSal_ServicePlusRec;
} // namespace counter

// One extras entry of a garment, as chosen at receiving or as stored with
// the order: the receipts read only these three values.
struct TReceiptExtra {
    QString sPlusName;
    Currency cPrice;
    int nQty = 0;
    static TReceiptExtra From(const counter::TtBas_ServicePlusRec& r);
    static TReceiptExtra From(const counter::TtSal_ServicePlusRec& r);
};

// The five receipt inputs. Clothes and Extras run parallel to Details: entry
// i belongs to order line i.
struct TReceiptInputs {
    counter::TtSal_RecMastRec Mast; // Mast.cChange: the change given (0 on a reprint)
    std::vector<counter::TtSal_RecDetlRec> Details;
    std::vector<counter::TtSal_ClothesRec> Clothes;
    counter::TtCst_CardRec Card; // sCardNo empty when no member card is involved
    std::vector<std::vector<TReceiptExtra>> Extras;

    Currency Balance() const { return Card.cInputCash + Card.cFreeCost; }
};

// The data module's values the receipts read, and the copy being printed.
struct TReceiptSettings {
    int nPrintor = 0;
    int nBarcode = 0, nTakeDate = 0, nCstAndTel = 0, nHangNo = 0;
    QString sTitle, sHello, sTakeDis, sAd1, sAd2, sAd3, sLogo1, sLogo2, sLogo3;
    QString CompanyShortName, sAddress, sTel, ShopNo, OperatorID, OperatorName;
    int PrintServiceName = 0;
    QString PosPrinterName;
    int PosPrinterIndex = -1;
    QString ReportPrinterName;
    int ReportPrinterIndex = -1;
    // The receipt printer port of the POS layouts (poscfg.ini [Pos] PosPort,
    // "LPT1" by default) and the device, printer address or file the port
    // stands for ([Ports] of the same file; empty: the port's default device).
    QString PosPort = QStringLiteral("LPT1");
    QString PosPortDevice;
    QString ProgramFolder; // with its trailing separator
    int CopyNo = 0;        // 0-2 the copies after saving, 3 the pickup reprint
    QDateTime Now;         // the print time
};

// The settings of the data module and the program's globals, now.
TReceiptSettings ReceiptSettingsOf(const TdmDatabase& dm, int copyNo);

// The copy caption: sLogo1/2/3 for copies 0-2, "留存联" for copy 3 when
// withKeepCopy, else empty.
QString CopyCaption(const TReceiptSettings& s, bool withKeepCopy = true);

// Reads a saved order for its receipt: the header, its lines in tag order,
// each line's garment (an empty garment with hook -1 when it has none), the
// stored extras of each line and the member card of the header. False with
// error set when the order does not exist; a failing query throws db::Error.
bool LoadReceiptInputs(db::Connection& cnn, const QString& docNo, TReceiptInputs& out, QString* error = nullptr);
