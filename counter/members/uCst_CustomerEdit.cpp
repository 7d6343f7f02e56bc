/*
 * Fills a dialog with one member's data and writes it back as a new row or as a change of an
 * existing one. NewCustomer or EditCustomer comes first: it sets EditMode, CustomerNo and rec_,
 * and showRecord copies rec_ into the boxes. Both 确定 and 更新卡 end in save, which takes the boxes
 * back into rec_ and writes the member's row, and for an existing member the copies on the card
 * rows, in one transaction. 更新卡 first reads the card on the reader and hands its image to save,
 * which then rewrites the chip as the last step. When save fails, the dialog stays open with the
 * boxes as typed.
 */
#include "counter/members/uCst_CustomerEdit.h"

#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardIssue.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/types/Clock.h"
#include "platform/types/DateTime.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <optional>

using namespace counter;

namespace {

// Stands for "no birthday". It is also the minimum of dtpBirthDay, because a QDateEdit shows its
// special text only at its minimum date. showRecord and takeBoxes translate between this date and
// an invalid QDateTime, so the two must keep using the same constant.
const QDate kNoBirthday(1900, 1, 1);

QStringList jobs()
{
    return {QStringLiteral("教育/研究"), QStringLiteral("政府机关"),  QStringLiteral("金融/保险"),
            QStringLiteral("IT/通信"),   QStringLiteral("医疗/卫生"), QStringLiteral("制造业"),
            QStringLiteral("商业/贸易"), QStringLiteral("服务业"),    QStringLiteral("房地产/建筑"),
            QStringLiteral("交通/物流"), QStringLiteral("媒体/文化"), QStringLiteral("法律"),
            QStringLiteral("餐饮/酒店"), QStringLiteral("农林牧渔"),  QStringLiteral("军人/警察"),
            QStringLiteral("学生"),      QStringLiteral("自由职业"),  QStringLiteral("离退休"),
            QStringLiteral("其他行业")};
}

} // namespace

TfrmCst_CustomerEdit::TfrmCst_CustomerEdit(QWidget* owner)
    : TfrmBase(owner), customers_(std::make_unique<TtCst_Customer>(dmDatabase->adoCnn)),
      cards_(cardforms::NewCardObject(*dmDatabase))
{
    setObjectName(QStringLiteral("frmCst_CustomerEdit"));
    setWindowTitle(QStringLiteral("编辑"));
    edtName = new QLineEdit(this);
    cbSex = new QComboBox(this);
    cbSex->addItems({QStringLiteral("女"), QStringLiteral("男")});
    dtpBirthDay = new QDateEdit(this);
    dtpBirthDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpBirthDay->setMinimumDate(kNoBirthday);
    // A single space, not an empty string: Qt takes an empty special text as none and would show
    // 1900-01-01 for a member without a birthday.
    dtpBirthDay->setSpecialValueText(QStringLiteral(" "));
    edtIDCard = new QLineEdit(this);
    edtPostCode = new QLineEdit(this);
    edtTel = new QLineEdit(this);
    cbJob = new QComboBox(this);
    // Editable, so a stored or typed job that is not among the suggestions is shown and saved as
    // it is.
    cbJob->setEditable(true);
    cbJob->addItems(jobs());
    edtMobile = new QLineEdit(this);
    edtAddress = new QLineEdit(this);
    cbType = new QComboBox(this);
    chkSmsMk = new QCheckBox(QStringLiteral("收衣时是否提示"), this);

    auto* grid = new QGridLayout;
    PutCaptioned(grid, 0, 0, QStringLiteral("姓名"), edtName);
    PutCaptioned(grid, 0, 1, QStringLiteral("性别"), cbSex);
    PutCaptioned(grid, 1, 0, QStringLiteral("生日"), dtpBirthDay);
    PutCaptioned(grid, 1, 1, QStringLiteral("车 牌 号"), edtIDCard);
    PutCaptioned(grid, 2, 0, QStringLiteral("邮编"), edtPostCode);
    PutCaptioned(grid, 2, 1, QStringLiteral("电话"), edtTel);
    PutCaptioned(grid, 3, 0, QStringLiteral("职业"), cbJob);
    PutCaptioned(grid, 3, 1, QStringLiteral("手机"), edtMobile);
    PutCaptioned(grid, 4, 0, QStringLiteral("类型"), cbType);
    grid->addWidget(chkSmsMk, 4, 3);
    grid->addWidget(new QLabel(QStringLiteral("地址"), this), 5, 0);
    grid->addWidget(edtAddress, 5, 1, 1, 3);

    btnSave = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnInput = new QPushButton(QStringLiteral("更新卡"), this);
    // Without this, Enter in a box of a dialog could press one of the buttons and save by
    // accident.
    for (QPushButton* b : {btnSave, btnCancel, btnInput})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnInput);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TfrmCst_CustomerEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCst_CustomerEdit::btnCancelClick);
    connect(btnInput, &QPushButton::clicked, this, &TfrmCst_CustomerEdit::btnInputClick);

    // The empty entry lets showRecord find a match for a member without a type, and lets the clerk
    // choose none.
    cbType->addItem(QString());
    RunShowingDbError([this] {
        dmDatabase->adoCnn.select(QStringLiteral("select sTypeName from tCst_CustomerType order by sTypeNo"), {},
                                  [this](const QSqlQuery& q) { cbType->addItem(q.value(0).toString()); });
    });
    // Comes last because showRecord writes to the boxes and looks the type up in the list filled
    // above.
    NewCustomer();
}

// Defined here, where the table classes are complete: the header only declares TtCst_Card, and
// unique_ptr needs the full type to delete it.
TfrmCst_CustomerEdit::~TfrmCst_CustomerEdit() = default;

void TfrmCst_CustomerEdit::NewCustomer()
{
    EditMode = 0;
    CustomerNo.clear();
    rec_ = TtCst_CustomerRec();
    showRecord();
}

// Reads into a local record first, so when the read throws, the form still holds the member it
// had. An empty number is treated like one not found.
bool TfrmCst_CustomerEdit::EditCustomer(const QString& customerNo)
{
    TtCst_CustomerRec r;
    if (customerNo.isEmpty() || !customers_->GetRecord(customerNo, r)) {
        NewCustomer();
        return false;
    }
    EditMode = 1;
    CustomerNo = r.sNo;
    rec_ = r;
    showRecord();
    return true;
}

void TfrmCst_CustomerEdit::showRecord()
{
    edtName->setText(rec_.sName);
    // A value other than 1 shows as 女, and takeBoxes then stores it as 0.
    cbSex->setCurrentIndex(rec_.nSex == 1 ? 1 : 0);
    dtpBirthDay->setDate(rec_.dtBirthDay.isValid() ? rec_.dtBirthDay.date() : kNoBirthday);
    edtIDCard->setText(rec_.sIDCard);
    edtPostCode->setText(rec_.sPostCode);
    edtTel->setText(rec_.sTel1);
    cbJob->setCurrentText(rec_.sJob);
    edtMobile->setText(rec_.sMobile);
    edtAddress->setText(rec_.sAddress);
    const int type = cbType->findText(rec_.sCustomerType);
    if (type >= 0)
        cbType->setCurrentIndex(type);
    else
        cbType->setCurrentText(rec_.sCustomerType);
    chkSmsMk->setChecked(rec_.nSmsMk == 1);
}

// Changes rec_ in place: fields without a box, such as the registration date, keep the values that
// were loaded and go back to the row unchanged.
void TfrmCst_CustomerEdit::takeBoxes()
{
    rec_.sName = edtName->text();
    rec_.nSex = cbSex->currentIndex() == 1 ? 1 : 0;
    rec_.dtBirthDay = dtpBirthDay->date() == kNoBirthday ? QDateTime() : dates::startOfDay(dtpBirthDay->date());
    rec_.sIDCard = edtIDCard->text();
    rec_.sPostCode = edtPostCode->text();
    rec_.sTel1 = edtTel->text();
    rec_.sJob = cbJob->currentText();
    rec_.sMobile = edtMobile->text();
    rec_.sAddress = edtAddress->text();
    rec_.sCustomerType = cbType->currentText();
    rec_.nSmsMk = chkSmsMk->isChecked() ? 1 : 0;
    // Reset with each save, just as UpdateMemberCards resets it on the card rows.
    rec_.nUpLoad = 0;
}

// The card rows carry their own copies of name, telephone and car plate, so a change of the member
// must reach them too. The texts come from the boxes but the key from rec_, so rec_ must be the
// member being edited.
bool TfrmCst_CustomerEdit::UpdateMemberCards()
{
    try {
        dmDatabase->adoCnn.exec(
            QStringLiteral("Update tCst_Card set sCstName=:sCstName,sTel=:sTel,sIDCard=:sIDCard,nUpLoad=0 "
                           "where sCstNo = :sCstNo "),
            {{"sCstName", edtName->text()},
             {"sTel", edtTel->text()},
             {"sIDCard", edtIDCard->text()},
             {"sCstNo", rec_.sNo}});
    } catch (const db::Error&) {
        // The error is turned into a result here; save answers it with Fail, which gives up the
        // whole transaction.
        return false;
    }
    return true;
}

// Saves the member in one transaction; chip: the card image to write before
// the commit (its old image is written back when the commit then fails).
bool TfrmCst_CustomerEdit::save(const TtCst_CardRec* chip)
{
    TdmDatabase& dm = *dmDatabase;
    // takeBoxes and the new member's number overwrite rec_ before the outcome is known. The copy
    // puts it back after a failure, so the next attempt does not start from a number that was
    // never committed.
    const TtCst_CustomerRec before = rec_;
    takeBoxes();
    cardchip::TChipWrite written;
    if (chip)
        written.before = *chip;
    const cardchip::TTransactionResult r = cardchip::RunTransaction(
        dm, *cards_, written,
        [&] {
            // The member's card rows first, the chip's among them, then the
            // member's row (the lock order): a top-up of one of the cards
            // meanwhile waits here or is waited for, never both.
            if (EditMode != 0)
                cards_->LockCardsOfCustomer(CustomerNo);
            // Stays empty when no chip takes part, and the chip step below is then skipped.
            std::optional<TtCst_CardRec> image;
            if (chip)
                image = cards_->LockForChange(*chip);
            // The number is drawn inside the transaction that inserts the row. One reading of the
            // clock serves the number, the registration date and the last-visit time, so they
            // agree.
            if (EditMode == 0) {
                const QDateTime now = Clock::now();
                rec_.sNo = customers_->NextCustomerNo(dm.ShopNo, now);
                rec_.dtRegDate = now;
                rec_.dtLastTime = now;
                if (!customers_->InsertRecord(rec_))
                    cardchip::Fail(QString());
            } else {
                if (!customers_->UpdateRecord(rec_, {QStringLiteral(" where sNo=:keyNo"), {{"keyNo", CustomerNo}}}))
                    cardchip::Fail(QString());
                if (!UpdateMemberCards())
                    cardchip::Fail(QString());
            }
            // The image was taken before UpdateMemberCards ran and still has the old texts. They
            // must be set again here, or this update would put the old name back on the chip's
            // card row.
            if (image) {
                image->sCstName = edtName->text();
                image->sTel = edtTel->text();
                image->sIDCard = edtIDCard->text();
                RaiseChipCount(*image);
                if (!cards_->UpdateRecord(*image, {QStringLiteral(" where sCardNo=:keyCardNo"),
                                                   {{"keyCardNo", image->sCardNo}}}))
                    cardchip::Fail(QString());
                // Last on purpose: a row change that fails ends the save before the chip is
                // touched. Row and chip get the same image with the same raised count.
                cardchip::WriteInStep(dm, *cards_, *image, written);
            }
        });
    // Only a failed chip write is named to the clerk; other causes appear as 保存失败.
    if (!r.committed) {
        rec_ = before;
        ui::showMessage(WithChipNote(r.error == QStringLiteral("写卡失败") ? r.error : QStringLiteral("保存失败"), r),
                        this);
        return false;
    }
    // Set only after the commit, so the caller of a new-member dialog can read the number that was
    // really stored.
    CustomerNo = rec_.sNo;
    return true;
}

void TfrmCst_CustomerEdit::btnSaveClick()
{
    if (save(nullptr))
        accept();
}

void TfrmCst_CustomerEdit::btnCancelClick()
{
    if (MayDropWork())
        reject();
}

void TfrmCst_CustomerEdit::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Taking the values again then would make edits already typed count as unchanged.
    if (!e->spontaneous())
        shown_.Take(*this);
}

bool TfrmCst_CustomerEdit::MayDropWork()
{
    if (EditMode == 0)
        return TfrmBase::MayDropWork();
    // The question is asked only when something differs from the values taken at opening.
    return !shown_.Changed(*this) || ui::askDefaultNo(QStringLiteral("放弃修改?"), this);
}

// Reads the card, checks that it belongs to this member, then saves with its image. For nICMk 0
// without a card present, and for values other than 0 and 2, onChip stays false and the member is
// saved with no chip write. With nICMk 2 a read that fails ends the action instead.
void TfrmCst_CustomerEdit::btnInputClick()
{
    TdmDatabase& dm = *dmDatabase;
    if (CustomerNo.isEmpty()) {
        ui::showMessage(QStringLiteral("请选择客户或读卡"), this);
        return;
    }
    TtCst_CardRec card;
    bool onChip = false;
    try {
        if (dm.nICMk == 0 && cards_->IsIcCardPresent(dm.nICCom, dm.nICRate)) {
            const int result = cards_->ReadCard(dm.nICCom, dm.nICRate, card);
            // ReadCard gives 4 for a blank card and 5 for a card that was read; other results
            // count as a failed read.
            if (result == 4) {
                ui::showMessage(QStringLiteral("该卡是空卡!"), this);
                return;
            }
            if (result != 5) {
                ui::showMessage(QStringLiteral("读卡失败"), this);
                return;
            }
            card.nICCard = 1;
            onChip = true;
        } else if (dm.nICMk == 2) {
            if (cardchip::ReadMifare(dm, *cards_, card) != 5) {
                ui::showMessage(QStringLiteral("读卡失败!"), this);
                return;
            }
            card.nICCard = 2;
            onChip = true;
        }
    } catch (const ECardError& e) {
        ui::showMessage(e.text(), this);
        return;
    }
    // Without this check the member's name and telephone would be written onto the chip of another
    // member's card.
    if (onChip && card.sCstNo != CustomerNo) {
        ui::showMessage(QStringLiteral("会员和卡不一致"), this);
        return;
    }
    // save has already told the clerk why it failed, so nothing more is shown here.
    if (!save(onChip ? &card : nullptr))
        return;
    ui::showMessage(QStringLiteral("更新成功"), this);
    accept();
}
