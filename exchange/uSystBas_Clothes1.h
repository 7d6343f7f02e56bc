#pragma once
// Exchange class of tBas_Clothes: garments.
// A garment present in the shop is deleted and inserted again, so it has no update.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_ClothesRec {
    QString sClothesNo;
    QString sClothesName;
    QString sClothesType;
    QString sUnitName;
    QByteArray bIcon;
    QString Area1f;
    QString Area2f;
    QString Area3f;
    QString Area4f;
    QString Area5f;
    QString Area6f;
    QString Area7f;
    QString Area8f;
    QString Area9f;
    QString Area10f;
    QString Area11f;
    QString Area12f;
    QString Area13f;
    QString Area1b;
    QString Area2b;
    QString Area3b;
    QString Area4b;
    QString Area5b;
    QString Area6b;
    QString Area7b;
    QString Area8b;
    QString Area9b;
    QString Area10b;
    QString Area11b;
    QString Area12b;
    QString Area13b;
};

class TtBas_Clothes : public DownloadFrame<TtBas_ClothesRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ClothesRec>& Definition();
    using DownloadFrame::DeleteRecords;

protected:
    const ExchangeDef<TtBas_ClothesRec>& Def() const override { return Definition(); }

private:
    using DownloadFrame::UpdateRecord;
};

} // namespace exchange
