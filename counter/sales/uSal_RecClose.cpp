/*
 * Shows a cashier's shift totals as text, closes the shift on request and prints that text. The
 * work on the figures is done by TShiftClose: its Run gets the chosen grouping and a save flag,
 * and Lines then gives the text for Memo1. Previews pass 0 and the close passes 1. Printing takes
 * what stands in Memo1, so the box has to be filled before anything is printed.
 */
#include "counter/sales/uSal_RecClose.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uIniKeys.h"
#include "counter/print/uReceiptPage.h"
#include "counter/sales/uSal_ShiftClose.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QPlainTextEdit* NewShiftTextBox(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    // The lines are padded by GBK width: the receipt's own face draws a
    // Chinese character exactly two columns wide, so the amounts line up.
    QFont face(ReceiptTypeface());
    // If the receipt's face is not installed, the hint makes Qt look for another fixed-pitch font,
    // which keeps the columns usable.
    face.setStyleHint(QFont::Monospace);
    face.setPointSize(QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSize());
    memo->setFont(face);
    memo->setMinimumSize(420, 460);
    return memo;
}

// The labels belong to parent, but the layout itself is returned without an owner; the caller must
// add it to another layout.
QVBoxLayout* NewShiftTextNotes(QWidget* parent)
{
    auto* notes = new QVBoxLayout;
    for (const char* t : {"说明：", "1.营业收入=现金+卡+券(收衣+取衣+手持机)", "2.应收款为收衣暂不付款的单据汇总",
                          "3.会员卡收入=卡充值+手持机充值-退卡", "4.实际现金收入=营业现金+卡收入+券销售", "-退赔"})
        notes->addWidget(new QLabel(QString::fromUtf8(t), parent));
    notes->addStretch();
    return notes;
}

// dmDatabase is dereferenced here, so it must be set before the form is made.
TfrmSal_RecClose::TfrmSal_RecClose(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), close_(std::make_unique<TShiftClose>(*dmDatabase))
{
    setWindowTitle(QStringLiteral("收银员交班"));
    auto* modes = new QGroupBox(this);
    auto* modeRow = new QHBoxLayout(modes);
    rbPosAndEmp = new QRadioButton(QStringLiteral("按收银点和收银员"), modes);
    rbEmployee = new QRadioButton(QStringLiteral("按收银员"), modes);
    rbPos = new QRadioButton(QStringLiteral("按收银点"), modes);
    rbPosAndEmp->setChecked(true);
    for (QRadioButton* rb : {rbPosAndEmp, rbEmployee, rbPos}) {
        modeRow->addWidget(rb);
        // Uses clicked, not toggled: toggled would fire twice per change, once for the button
        // going off and once for the one going on.
        connect(rb, &QRadioButton::clicked, this, &TfrmSal_RecClose::Preview);
    }

    Memo1 = NewShiftTextBox(this);

    chkPrint = new QCheckBox(QStringLiteral("打印"), this);
    btnSave = new QPushButton(QStringLiteral("结账"), this);
    bbPrint = new QPushButton(QStringLiteral("打印"), this);
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    // Enter never presses a button here: closing the shift zeroes the drawer.
    for (QPushButton* b : {btnSave, bbPrint, btnCancel})
        b->setAutoDefault(false);
    connect(chkPrint, &QCheckBox::clicked, this, &TfrmSal_RecClose::chkPrintClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSal_RecClose::btnSaveClick);
    connect(bbPrint, &QPushButton::clicked, this, &TfrmSal_RecClose::bbPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(Memo1, 1);
    body->addLayout(NewShiftTextNotes(this));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkPrint);
    buttons->addStretch();
    for (QPushButton* b : {btnSave, bbPrint, btnCancel})
        buttons->addWidget(b);
    auto* root = new QVBoxLayout(this);
    root->addWidget(modes);
    root->addLayout(body, 1);
    root->addLayout(buttons);
}

// Defined here because the header only forward-declares TShiftClose, and unique_ptr needs the
// complete type to delete it.
TfrmSal_RecClose::~TfrmSal_RecClose() = default;

void TfrmSal_RecClose::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Qt can send further show events to the same window; without this guard each would run the
    // preview again and reset the print tick.
    if (shown_)
        return;
    shown_ = true;
    Preview();
    // setChecked does not emit clicked, so loading the setting does not write it back through
    // chkPrintClick.
    chkPrint->setChecked(inikeys::readInt(dmDatabase->ProgramFolder(), inikeys::ClosePrint) == 1);
}

TShiftCloseMode TfrmSal_RecClose::mode() const
{
    if (rbEmployee->isChecked())
        return TShiftCloseMode::Employee;
    if (rbPos->isChecked())
        return TShiftCloseMode::Pos;
    return TShiftCloseMode::PosAndEmployee;
}

void TfrmSal_RecClose::run(int save)
{
    // When Run returns false the box keeps the text it had.
    if (close_->Run(mode(), save))
        Memo1->setPlainText(close_->Lines().join(u'\n'));
}

void TfrmSal_RecClose::Preview() { run(0); }

void TfrmSal_RecClose::btnSaveClick()
{
    if (!ui::askDefaultNo(QStringLiteral("是否结账?"), this))
        return;
    // Stopping here on a failed close means nothing is printed for it, even with the print box
    // ticked.
    if (!close_->Run(mode(), 1))
        return;
    // Must come before the printing below, since bbPrintClick reads the box and would otherwise
    // print the preview.
    Memo1->setPlainText(close_->Lines().join(u'\n'));
    if (chkPrint->isChecked())
        bbPrintClick();
}

void TfrmSal_RecClose::bbPrintClick() { PrintShiftCloseText(*dmDatabase, Memo1->toPlainText(), this); }

void TfrmSal_RecClose::chkPrintClick()
{
    // Stored as 1 or 0; showEvent ticks the box for 1 and leaves it unticked for any other value.
    inikeys::writeInt(dmDatabase->ProgramFolder(), inikeys::ClosePrint, chkPrint->isChecked() ? 1 : 0);
}
