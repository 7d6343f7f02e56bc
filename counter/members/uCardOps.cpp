/*
 * Shows and prints cards for the member forms, and runs the money actions in which the database
 * and the card change together. In such an action Run opens the transaction and calls the steps,
 * and a step calls WriteCard or ClearCard. Those note in chip_ what the card held, and
 * RunTransaction works with the same chip_, which is how the old content is at hand when the
 * transaction fails.
 */
#include "counter/members/uCardOps.h"

#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/print/uReceiptPage.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystSal_Record.h"
#include "platform/printers/Printers.h"
#include "platform/text/Gbk.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>

#include <algorithm>

namespace counter {

QString ValidityText(const QDateTime& validity)
{
    return validity.isValid() ? validity.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("无限期");
}

bool ShowCardInBoxes(db::Connection& c, const TtCst_CardRec& r, const TCardBoxes& b, QWidget* parent)
{
    TtCst_CardTypeRec type;
    // Looked up before any box is written, so a false result leaves the boxes as they were.
    if (!TtCst_CardType(c).GetRecord(r.nCardType, type)) {
        ui::showMessage(QStringLiteral("没有找到该卡类型，请查看卡类型设置"), parent);
        return false;
    }
    // Two decimals in fixed notation: 12.5 shows as 12.50.
    auto money = [](Currency v) { return QString::number(v.toDouble(), 'f', 2); };
    b.cardType->setText(type.sTypeName);
    b.name->setText(r.sCstName);
    b.tel->setText(r.sTel);
    b.cardAmt->setText(money(r.cInputCash));
    b.cardFree->setText(money(r.cFreeCost));
    // An invalid issue date gives an empty text, unlike an invalid validity, which has its own
    // wording.
    b.regDate->setText(r.dtRegDate.toString(QStringLiteral("yyyy-MM-dd")));
    b.active->setText(ValidityText(r.dtValidity));
    return true;
}

QStringList CardVoucherHead(const TdmDatabase& dm, const QString& title, const QString& name, const QString& tel)
{
    // 32 dashes just fill the narrow roll; one more would make PrintCardVoucher put the whole
    // voucher on the wide roll.
    const QString dash(32, u'-');
    return {title,
            QStringLiteral("经办人：") + dm.OperatorName,
            QStringLiteral("收银点：") + QString::number(dm.PosNo),
            dash,
            QStringLiteral("姓名:") + name,
            QStringLiteral("电话:") + tel,
            dash};
}

QStringList CardVoucherFoot(const TdmDatabase& dm)
{
    return {QString(32, u'-'), QStringLiteral("店号:") + dm.ShopNo,
            QStringLiteral("打印日期") + Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm"))};
}

// Stops at the first copy that is refused, with the earlier ones already sent; copies of 0 or less
// prints nothing and counts as success.
QString PrintCardVoucher(TdmDatabase& dm, const QString& jobName, const QStringList& lines, int copies)
{
    const QString name = printers::anchorPdfQueue(PosPrinterName, dm.ProgramFolder());
    const QString queue = printers::queueOf(name, PosPrinterIndex);
    // A layout with lines wider than a narrow roll's 32 columns (the wide
    // receipt styles' tickets) goes on the wide roll, so no line is cut off.
    qsizetype widest = 0;
    // Counted in GBK bytes because a Chinese character takes two bytes and prints two columns
    // wide: "姓名:" counts 5, not 3.
    for (const QString& line : lines)
        widest = std::max(widest, gbk::byteLength(line));
    // A widest line of 32 stays on the 58 roll with 32 columns; 33 moves every line to the 80 roll
    // with 42.
    const bool wide = widest > 32;
    for (int i = 0; i < copies; ++i) {
        TReceiptPage page(wide ? 80 : 58, wide ? 42 : 32);
        for (const QString& line : lines)
            page.Piece(line);
        const QString error = page.Print(queue, jobName);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

TCardAction::TCardAction(TdmDatabase& dm, TtCst_Card& cards) : dm_(dm), cards_(cards) {}

void TCardAction::WriteCard(int medium, const TtCst_CardRec& image, std::optional<TtCst_CardRec> before,
                            const QString& failText)
{
    // chip_ keeps a single earlier image, so a second write or clear in the same action replaces
    // the one noted here.
    chip_.before = std::move(before);
    TtCst_CardRec onMedium = image;
    // Set on a copy: the medium the caller names decides where the image is written, whatever the
    // record says, and the caller's record keeps its own value.
    onMedium.nICCard = medium;
    cardchip::WriteInStep(dm_, cards_, onMedium, chip_, failText);
}

void TCardAction::ClearCard(int medium, const TtCst_CardRec& before, const QString& failText)
{
    chip_.before = before;
    cardchip::ClearInStep(dm_, cards_, medium, chip_, failText);
}

// Taking the moment is inside the try as well, so a database error there is reported under
// errorText just like one from the steps.
bool TCardAction::Run(const std::function<void(const QDateTime& now)>& steps, const QString& errorText)
{
    auto guarded = [&] {
        try {
            steps(TtSal_Record::MomentAfterCloses(dm_.adoCnn));
        } catch (const db::Error& e) {
            // Turned into the action's own failure so that the clerk reads errorText first and the
            // database's text on the line below.
            cardchip::Fail(errorText + QLatin1Char('\n') + e.text());
        }
    };
    const cardchip::TTransactionResult r = cardchip::RunTransaction(dm_, cards_, chip_, guarded);
    if (r.committed)
        return true;
    QString text = r.error;
    // Only 1 and -1 add a line about the card; with any other value the clerk sees the error
    // alone.
    if (r.restore == 1)
        text += QStringLiteral("\n卡内数据已恢复");
    else if (r.restore == -1)
        text += QStringLiteral("\n卡内数据未能恢复，请重新读卡核对");
    ui::showMessage(text);
    return false;
}

} // namespace counter
