/*
 * Gathers what a receipt prints from: a saved order read from the shop database, and a snapshot of
 * the print settings taken from the data module, the program's globals and poscfg.ini.
 * LoadReceiptInputs reads the header first and gives up if it is missing, then walks the order
 * lines and adds one garment and one extras list for each, so the three lists share an index. The
 * layouts then work from these plain values without going back to the database.
 */
#include "counter/print/uReceiptInputs.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystSal_ServicePlus.h"
#include "platform/drawer/Drawer.h"
#include "platform/ini/IniFile.h"
#include "platform/printers/Printers.h"
#include "platform/types/Clock.h"

// Both overloads fill the struct by position, so the order of its fields must stay name, price,
// quantity.
TReceiptExtra TReceiptExtra::From(const counter::TtBas_ServicePlusRec& r) { return {r.sPlusName, r.cPrice, r.nQty}; }

TReceiptExtra TReceiptExtra::From(const counter::TtSal_ServicePlusRec& r)
{
    return {r.sPlusName, r.cPrice, r.nQty};
}

TReceiptSettings ReceiptSettingsOf(const TdmDatabase& dm, int copyNo)
{
    TReceiptSettings s;
    s.nPrintor = dm.nPrintor;
    s.nBarcode = dm.nBarcode;
    s.nTakeDate = dm.nTakeDate;
    s.nCstAndTel = dm.nCstAndTel;
    s.nHangNo = dm.nHangNo;
    s.sTitle = dm.sTitle;
    s.sHello = dm.sHello;
    s.sTakeDis = dm.sTakeDis;
    s.sAd1 = dm.sAd1;
    s.sAd2 = dm.sAd2;
    s.sAd3 = dm.sAd3;
    s.sLogo1 = dm.sLogo1;
    s.sLogo2 = dm.sLogo2;
    s.sLogo3 = dm.sLogo3;
    s.CompanyShortName = dm.CompanyShortName;
    s.sAddress = dm.sAddress;
    s.sTel = dm.sTel;
    s.ShopNo = dm.ShopNo;
    s.OperatorID = dm.OperatorID;
    s.OperatorName = dm.OperatorName;
    s.PrintServiceName = dm.PrintServiceName;
    // Filled before the printer names and the ini path, which are all resolved against this
    // folder. The ini name is appended directly, hence the need for the trailing separator.
    s.ProgramFolder = dm.ProgramFolder();
    s.PosPrinterName = printers::anchorPdfQueue(PosPrinterName, s.ProgramFolder);
    s.PosPrinterIndex = PosPrinterIndex;
    s.ReportPrinterName = printers::anchorPdfQueue(ReportPrinterName, s.ProgramFolder);
    s.ReportPrinterIndex = ReportPrinterIndex;
    const TIniFile ini(s.ProgramFolder + QStringLiteral("poscfg.ini"));
    // The device is found in two steps: PosPort names a port, say LPT1, and the entry LPT1 under
    // [Ports] names what stands behind it.
    s.PosPort = ini.ReadString(QStringLiteral("Pos"), QStringLiteral("PosPort"), QStringLiteral("LPT1"));
    // A receipt printer that writes into a file names it relative to the program folder.
    s.PosPortDevice =
        drawer::anchorFileTarget(ini.ReadString(QStringLiteral("Ports"), s.PosPort, QString()), s.ProgramFolder);
    s.CopyNo = copyNo;
    // Read once, so copies printed from the same settings carry the same time.
    s.Now = Clock::now();
    return s;
}

QString CopyCaption(const TReceiptSettings& s, bool withKeepCopy)
{
    switch (s.CopyNo) {
    case 0: return s.sLogo1;
    case 1: return s.sLogo2;
    case 2: return s.sLogo3;
    case 3: return withKeepCopy ? QStringLiteral("留存联") : QString();
    default: return {};
    }
}

bool LoadReceiptInputs(db::Connection& cnn, const QString& docNo, TReceiptInputs& out, QString* error)
{
    // Clears a reused struct, so nothing of an earlier order remains, even when this one is not
    // found.
    out = {};
    counter::TtSal_RecMast mast(cnn);
    if (!mast.GetRecord(docNo, out.Mast)) {
        if (error)
            *error = QStringLiteral("单据不存在");
        return false;
    }
    // A stored change is dropped; a caller that has change to show sets it after loading.
    out.Mast.cChange = {};
    counter::TtSal_RecDetl details(cnn);
    details.LoadRecords(db::Where(QStringLiteral(" where d.sDocNo=:sDocNo order by d.sSeqNo"), {{"sDocNo", docNo}}));
    counter::TtSal_Clothes clothes(cnn);
    counter::TtSal_ServicePlus extras(cnn);
    for (const auto& d : details.Records) {
        out.Details.push_back(*d);
        // The garment starts with the order line's own numbers and name, and it is added whatever
        // the lookup returns, so Clothes keeps one entry per line.
        counter::TtSal_ClothesRec garment;
        garment.sDocNo = docNo;
        garment.sSeqNo = d->sSeqNo;
        garment.sClothesName = d->sClothesName;
        clothes.GetRecord(d->sSeqNo, garment);
        out.Clothes.push_back(garment);
        extras.LoadRecords(
            db::Where(QStringLiteral(" where s1.sDocNo=:sDocNo and s1.sSeqNo=:sSeqNo order by s1.sPlusNo"),
                      {{"sDocNo", docNo}, {"sSeqNo", d->sSeqNo}}));
        std::vector<TReceiptExtra> list;
        for (const auto& e : extras.Records)
            list.push_back(TReceiptExtra::From(*e));
        // Added even when empty, or the extras of later lines would slip to the wrong garment.
        out.Extras.push_back(std::move(list));
    }
    if (!out.Mast.sCardNo.isEmpty()) {
        counter::TtCst_Card card(cnn);
        card.GetRecord(out.Mast.sCardNo, out.Card);
    }
    // The header's number has the last word over the card record, whether or not the card was
    // found.
    out.Card.sCardNo = out.Mast.sCardNo;
    return true;
}
