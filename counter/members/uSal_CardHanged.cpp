/*
 * Keeps the list of lost cards and exports it to a memory card. The table form base class does the
 * editing, driven by the static description, and the overrides here tie each list row to the
 * card's validity: adding a row marks the card invalid, deleting it marks the card valid again. A
 * card that has been re-issued can be neither changed nor deleted in the list. Both the member
 * card table and the issue table are reached through the connection in dmDatabase.
 */
#include "counter/members/uSal_CardHanged.h"

#include "counter/cards/uAT24C64.h"
#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_IssueCard.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QToolBar>

namespace counter {

namespace {
TTableFormBox box(const QString& caption, const char* field, TTableFormBox::Kind kind = TTableFormBox::Edit)
{
    TTableFormBox b;
    b.caption = caption;
    b.field = QString::fromLatin1(field);
    b.kind = kind;
    return b;
}
} // namespace

const TTableFormDesc& TfrmSal_CardHanged::Description()
{
    // Built once on first use and kept for the life of the program, so the reference handed to the
    // base class stays valid.
    static const TTableFormDesc d = [] {
        TTableFormDesc f;
        f.objectName = QStringLiteral("frmSal_CardHanged");
        f.table = TtCst_CardHanged::Definition().schema;
        f.sql = QStringLiteral("Select * from tCst_CardHanged");
        f.grid = {{QStringLiteral("卡号"), QStringLiteral("sCardNo"), 120},
                  {QStringLiteral("挂失日期"), QStringLiteral("dtYmd"), 140}};
        f.boxes = {box(QStringLiteral("卡号"), "sCardNo"),
                   box(QStringLiteral("备注"), "sRemarks", TTableFormBox::Memo)};
        f.required = {{QStringLiteral("sCardNo"), QStringLiteral("卡号不能为空，请重新输入！")}};
        f.keyField = QStringLiteral("sCardNo");
        f.keySql = QStringLiteral("Select * from tCst_CardHanged where sCardNo=:sCardNo");
        f.duplicateMessage = QStringLiteral("卡号重复，请重新输入");
        // A card reported here is lost, reported by this shop, and goes to the centre.
        f.newRowFrom = [](TInfoDataSet& q) {
            q.AssignField(QStringLiteral("dtYmd"), Clock::now());
            q.AssignField(QStringLiteral("nType"), 0);
            q.AssignField(QStringLiteral("nUpLoad"), 0);
            q.AssignField(QStringLiteral("sShopNo"), dmDatabase ? dmDatabase->ShopNo : QString());
        };
        return f;
    }();
    return d;
}

TfrmSal_CardHanged::TfrmSal_CardHanged(QWidget* owner, int functionId, const QString& titleText)
    : TfrmTableForm(owner, functionId, titleText, Description())
{
    setWindowTitle(QStringLiteral("黑名单"));
    acFind->setVisible(false);
    tbCard = ToolBar->addAction(QStringLiteral("导出"));
    tbCard->setObjectName(QStringLiteral("tbCard"));
    connect(tbCard, &QAction::triggered, this, &TfrmSal_CardHanged::tbCardClick);
}

// A card counts as re-issued when its number has a record in the issue table.
bool TfrmSal_CardHanged::reissued(const QString& cardNo)
{
    return TtCst_IssueCard(dmDatabase->adoCnn).RecordExists(cardNo);
}

bool TfrmSal_CardHanged::QBaseInfoBeforePost()
{
    if (!TfrmTableForm::QBaseInfoBeforePost())
        return false;
    // Only a new row blocks the card; saving a change to an existing row leaves its validity
    // alone. The base class checks run first, so a row they refuse does not touch the card.
    if (QBaseInfo.State() != TDataState::Insert)
        return true;
    const QString cardNo = QBaseInfo.FieldValue(QStringLiteral("sCardNo")).toString();
    return TtCst_Card(dmDatabase->adoCnn).SetCardValid(cardNo, 0);
}

void TfrmSal_CardHanged::acModifyExecute()
{
    if (QBaseInfo.IsEmpty())
        return;
    const QString cardNo = QBaseInfo.FieldValue(QStringLiteral("sCardNo")).toString();
    bool wasReissued = false;
    // wasReissued is meaningful only when the query ran through, so a database error ends the
    // action before the value is used.
    if (!RunShowingDbError([&] { wasReissued = reissued(cardNo); }))
        return;
    if (wasReissued) {
        ui::showMessage(QStringLiteral("该卡已经补卡"), this);
        return;
    }
    // New rows start with nType 0; the value 1 marks a returned card, which may no longer be
    // changed.
    if (QBaseInfo.FieldValue(QStringLiteral("nType")).toInt() == 1) {
        ui::showMessage(QStringLiteral("该卡已经退卡"), this);
        return;
    }
    TfrmTableForm::acModifyExecute();
}

bool TfrmSal_CardHanged::QBaseInfoBeforeDelete()
{
    if (!TfrmTableForm::QBaseInfoBeforeDelete())
        return false;
    const QString cardNo = QBaseInfo.FieldValue(QStringLiteral("sCardNo")).toString();
    // Tested before the card is made valid, since the old number of a re-issued card must stay
    // blocked.
    if (reissued(cardNo)) {
        ui::showMessage(QStringLiteral("该卡已经补卡"), this);
        return false;
    }
    // The counterpart of the 0 set on insert; its result becomes the answer of this check.
    return TtCst_Card(dmDatabase->adoCnn).SetCardValid(cardNo, 1);
}

void TfrmSal_CardHanged::tbCardClick()
{
    QStringList cardNos;
    const int total = QBaseInfo.RecordCount();
    // Takes the first 200 rows in the data set's order. With 230 rows, 200 numbers go into the
    // image and the closing message reports 30 as not exported.
    for (int i = 0; i < total && i < 200; ++i)
        cardNos << QBaseInfo.Value(i, QStringLiteral("sCardNo")).toString();
    TdmDatabase& dm = *dmDatabase;
    // The list is written as one image; if that fails, the clerk is told and no success message
    // follows.
    if (!WriteCardBlock(dm.nICCom, dm.nICRate, BlacklistImage(cardNos), 32)) {
        ui::showMessage(QStringLiteral("写卡失败"), this);
        return;
    }
    // The memory card holds 200 numbers; the clerk learns what it could not take.
    if (total > 200)
        ui::showMessage(QStringLiteral("导出成功，但存储卡只能存放200张卡，有%1张卡未导出").arg(total - 200), this);
    else
        ui::showMessage(QStringLiteral("导出成功"), this);
}

} // namespace counter
