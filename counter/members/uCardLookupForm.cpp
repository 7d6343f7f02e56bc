/*
 * Gives a deriving form the card's read-only boxes and the steps that work through them. A look-up
 * hands its result to ShowFound, which fills the boxes; WithShownCard later takes the number back
 * out of its box for the form's action, and PrintVoucher takes the name and telephone from theirs.
 * The boxes are the state these steps share, so a card has to be shown before an action or a
 * voucher can use it.
 */
#include "counter/members/uCardLookupForm.h"

#include "counter/core/uDatabase.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardOps.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QLineEdit>

namespace counter {

// This constructor does not install grid_ in the window: the deriving form has to add it to its
// own layout.
TfrmCardLookup::TfrmCardLookup(QWidget* owner, int functionId, const QString& titleText, const QString& name,
                               const QString& caption)
    : TfrmBase(owner, functionId, titleText), grid_(new QGridLayout)
{
    setObjectName(name);
    setWindowTitle(caption);
    edtCardNo = AddBox(grid_, 0, 0, QStringLiteral("卡号"), QStringLiteral("edtCardNo"), true);
    edtCardType = AddBox(grid_, 0, 1, QStringLiteral("卡类型"), QStringLiteral("edtCardType"), true);
    edtName = AddBox(grid_, 1, 0, QStringLiteral("姓名"), QStringLiteral("edtName"), true);
    edtTel = AddBox(grid_, 1, 1, QStringLiteral("电话"), QStringLiteral("edtTel"), true);
    edtCardAmt = AddBox(grid_, 2, 0, QStringLiteral("剩余金额"), QStringLiteral("edtCardAmt"), true);
    edtCardFree = AddBox(grid_, 2, 1, QStringLiteral("剩余赠送"), QStringLiteral("edtCardFree"), true);
    edtRegDate = AddBox(grid_, 3, 0, QStringLiteral("发卡日期"), QStringLiteral("edtRegDate"), true);
    edtActive = AddBox(grid_, 3, 1, QStringLiteral("有效期"), QStringLiteral("edtActive"), true);
    edtValue = AddBox(grid_, 4, 0, QStringLiteral("积分"), QStringLiteral("edtValue"), true);
}

TfrmCardLookup::~TfrmCardLookup() = default;

void TfrmCardLookup::WithShownCard(const QString& noneText, const std::function<void(const QString& cardNo)>& action)
{
    RunShowingDbError([&] {
        // A copy of the text, so action may clear or refill the boxes without changing the number
        // it works on.
        const QString cardNo = edtCardNo->text();
        if (cardNo.isEmpty())
            return ui::showMessage(noneText, this);
        action(cardNo);
    });
}

bool TfrmCardLookup::ShowFound(bool found, const TtCst_CardRec& r)
{
    if (!found) {
        ui::showMessage(QStringLiteral("该卡号不存在"), this);
        edtCardNo->setFocus();
        return false;
    }
    // The number and points boxes are not in this list, so a successful look-up leaves them as
    // they were.
    return ShowCardInBoxes(dmDatabase->adoCnn, r,
                           {edtCardType, edtName, edtTel, edtCardAmt, edtCardFree, edtRegDate, edtActive}, this);
}

void TfrmCardLookup::PrintVoucher(const QString& title, const QString& jobName, const QStringList& before,
                                  const QStringList& after, int copies)
{
    TdmDatabase& dm = *dmDatabase;
    // With before {A} and after {B} the slip runs: seven head lines ending in a rule, A, a rule,
    // B, then the three foot lines.
    const QStringList lines = CardVoucherHead(dm, title, edtName->text().trimmed(), edtTel->text().trimmed()) + before +
                              QStringList{QString(32, u'-')} + after + CardVoucherFoot(dm);
    const QString error = PrintCardVoucher(dm, jobName, lines, copies);
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, this);
}

} // namespace counter
