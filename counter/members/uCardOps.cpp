#include "counter/members/uCardOps.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uInstallSettings.h"
#include "counter/print/uReceiptPage.h"
#include "platform/printers/Printers.h"
#include "platform/ui/Dialogs.h"

#include <QStringList>

namespace counter {

std::optional<Currency> ParseCardAmount(const QString& text)
{
    const std::optional<Currency> c = Currency::parse(QStringView(text).trimmed());
    if (!c || *c < Currency() || *c > Currency::fromInt(MaxCardAmount))
        return std::nullopt;
    return c;
}

std::unique_ptr<TtCst_Card> NewCardObject(TdmDatabase& dm, db::Connection& c)
{
    auto cards = std::make_unique<TtCst_Card>(c);
    if (dm.Install)
        cards->SetCardKeyPrefix(dm.Install->CardKeyPrefix(), dm.Install->M1KeySuffix());
    cards->SetShop(dm.ShopNo, dm.PosNo);
    cards->SetChipType(dm.nICType != 0 ? 1 : 0);
    return cards;
}

QString ValidityText(const QDateTime& validity)
{
    return validity.isValid() ? validity.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("无限期");
}

QString PrintCardVoucher(TdmDatabase& dm, const QString& jobName, const QStringList& lines, int copies)
{
    const QString name = printers::anchorPdfQueue(PosPrinterName, dm.ProgramFolder());
    const QString queue = PosPrinterIndex != -1 || printers::isPdfQueue(name) ? name : QString();
    for (int i = 0; i < copies; ++i) {
        TReceiptPage page(58, 32);
        for (const QString& line : lines)
            page.Piece(line);
        const QString error = page.Print(queue, jobName);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

int ReadM1Card(TdmDatabase& dm, TtCst_Card& cards, TtCst_CardRec& r)
{
    switch (dm.M1Machine) {
    case 0: return cards.ReadM1CardWd1012(dm.M1Port, r);
    case 1: return cards.ReadM1CardUsbrf(dm.M1Port, r);
    default: return cards.ReadM1CardKestrum(dm.M1Port, r);
    }
}

bool WriteCardImage(TdmDatabase& dm, TtCst_Card& cards, int medium, const TtCst_CardRec& image)
{
    TtCst_CardRec r = image;
    if (medium == 1)
        return cards.WriteCard(dm.nICCom, dm.nICRate, r) == 1;
    if (medium != 2)
        return true;
    switch (dm.M1Machine) {
    case 0: return cards.WriteM1CardWd1012(dm.M1Port, r) == 1;
    case 1: return cards.WriteM1CardUsbrf(dm.M1Port, r) == 1;
    default: return cards.WriteM1CardKestrum(dm.M1Port, r) == 1;
    }
}

bool ClearCardImage(TdmDatabase& dm, TtCst_Card& cards, int medium)
{
    if (medium == 1)
        return cards.ClearCard(dm.nICCom, dm.nICRate);
    if (medium != 2)
        return true;
    switch (dm.M1Machine) {
    case 0: return cards.ClearM1CardWd1012(dm.M1Port);
    case 1: return cards.ClearM1CardUsbrf(dm.M1Port);
    default: return cards.ClearM1CardKestrum(dm.M1Port);
    }
}

TCardAction::TCardAction(TdmDatabase& dm, TtCst_Card& cards) : dm_(dm), cards_(cards) {}

void TCardAction::WriteCard(int medium, const TtCst_CardRec& image, std::optional<TtCst_CardRec> before,
                            const QString& failText)
{
    if (medium != 1 && medium != 2)
        return;
    medium_ = medium;
    before_ = std::move(before);
    if (!WriteCardImage(dm_, cards_, medium, image))
        fail(failText);
    written_ = true;
}

void TCardAction::ClearCard(int medium, const TtCst_CardRec& before, const QString& failText)
{
    if (medium != 1 && medium != 2)
        return;
    medium_ = medium;
    before_ = before;
    if (!ClearCardImage(dm_, cards_, medium))
        fail(failText);
    written_ = true;
}

void TCardAction::undo()
{
    // The card already holds what the database never got.
    const bool restored =
        before_ ? WriteCardImage(dm_, cards_, medium_, *before_) : ClearCardImage(dm_, cards_, medium_);
    undoNote_ = restored ? QStringLiteral("\n卡内数据已恢复") : QStringLiteral("\n卡内数据未能恢复，请重新读卡核对");
}

bool TCardAction::Run(const std::function<void()>& steps, const QString& errorText)
{
    written_ = false;
    undoNote_.clear();
    QString error;
    try {
        db::Transaction tx(dm_.adoCnn);
        steps();
        if (tx.commit())
            return true;
        error = QStringLiteral("数据提交失败");
    } catch (const Failure& f) {
        error = f.text;
    } catch (const db::Error& e) {
        error = errorText + QLatin1Char('\n') + e.text();
    }
    if (written_)
        undo();
    ui::showMessage(error + undoNote_);
    return false;
}

} // namespace counter
