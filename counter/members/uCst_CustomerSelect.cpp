/*
 * Lets the clerk find a member by parts of the name, telephone and address and hands the chosen
 * number back in CustomerNo. Search turns the filled boxes into one condition and loads the
 * matching members into customers_->Records; FillList shows those records and can run again
 * without a new search. A search runs when the dialog is shown, when a filter box is left, and on
 * Enter in the address box. Callers read CustomerNo after the dialog closes.
 */
#include "counter/members/uCst_CustomerSelect.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/db/Dialect.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace counter;

namespace {
// Must agree with the number written in the caption of chkDisplay.
constexpr int kShortList = 30;
}

TfrmCst_CustomerSelect::TfrmCst_CustomerSelect(QWidget* owner)
    : TfrmBase(owner), customers_(std::make_unique<TtCst_Customer>(dmDatabase->adoCnn)),
      cards_(std::make_unique<TtCst_Card>(dmDatabase->adoCnn))
{
    FiltersOnly = true;
    setObjectName(QStringLiteral("frmCst_CustomerSelect"));
    setWindowTitle(QStringLiteral("客户"));
    edtName = new QLineEdit(this);
    edtTel = new QLineEdit(this);
    edtAddress = new QLineEdit(this);
    chkDisplay = new QCheckBox(QStringLiteral("只显示30条记录"), this);
    chkDisplay->setChecked(true);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("姓名"), this));
    filters->addWidget(edtName);
    filters->addWidget(new QLabel(QStringLiteral("电话"), this));
    filters->addWidget(edtTel);
    filters->addWidget(new QLabel(QStringLiteral("地址"), this));
    filters->addWidget(edtAddress);
    filters->addWidget(chkDisplay);

    lvCustomer = new QTreeWidget(this);
    lvCustomer->setRootIsDecorated(false);
    lvCustomer->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCustomer->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCustomer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCustomer->setHeaderLabels({QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("卡号"),
                                 QStringLiteral("性别"), QStringLiteral("生日"), QStringLiteral("车牌号"),
                                 QStringLiteral("联系电话"), QStringLiteral("地址")});

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    // Keeps Enter in a filter box from pressing a button; eventFilter gives that key its own
    // meaning.
    btnOK->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);

    auto* root = new QVBoxLayout(this);
    root->addLayout(filters);
    root->addWidget(lvCustomer);
    root->addLayout(buttons);
    resize(760, 420);

    connect(btnOK, &QPushButton::clicked, this, &TfrmCst_CustomerSelect::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmCst_CustomerSelect::btnCloseClick);
    ui::ChooseByKeys(lvCustomer, [this](const QModelIndex&) { btnOKClick(); });
    // Only the number of rows shown changes, so the records already loaded are listed again
    // without a search.
    connect(chkDisplay, &QCheckBox::clicked, this, [this] { RunShowingDbError([this] { FillList(); }); });
    for (QLineEdit* e : {edtName, edtTel, edtAddress}) {
        e->installEventFilter(this);
        // Qt sends editingFinished when the box loses the focus, so moving from one box to the
        // next is enough to search.
        connect(e, &QLineEdit::editingFinished, this, [this] { RunShowingDbError([this] { Search(); }); });
    }
}

// Here the table classes are complete, which unique_ptr needs to delete them; the header only
// declares them.
TfrmCst_CustomerSelect::~TfrmCst_CustomerSelect() = default;

void TfrmCst_CustomerSelect::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // With the boxes still empty this lists the members from the lowest number on.
    RunShowingDbError([this] { Search(); });
}

// Enter moves between name and telephone in both directions, with the text selected so that typing
// replaces it. Returning true swallows the key; the search then comes from the box losing the
// focus.
bool TfrmCst_CustomerSelect::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtName) {
                edtTel->setFocus();
                edtTel->selectAll();
                return true;
            }
            if (watched == edtTel) {
                edtName->setFocus();
                edtName->selectAll();
                return true;
            }
            if (watched == edtAddress) {
                // The focus stays in the address box here, so no editingFinished follows and the
                // search must be started directly.
                RunShowingDbError([this] { Search(); });
                return true;
            }
        }
    }
    return TfrmBase::eventFilter(watched, e);
}

// Filled boxes are joined with "and", the columns of one box with "or". A name and a telephone
// give "(name) and (sTel1 or sMobile)"; empty boxes add nothing, and without any term the "where"
// is left out.
void TfrmCst_CustomerSelect::Search()
{
    const db::Dialect& d = customers_->Connection.dialect();
    QStringList terms;
    db::Params params;
    const auto contains = [&](const QStringList& columns, const QString& text, const char* param) {
        // A box of blanks counts as empty.
        if (text.trimmed().isEmpty())
            return;
        QStringList any;
        for (const QString& c : columns) {
            // The column is part of the parameter name because one text may be searched in two
            // columns: fTel becomes fTelsTel1 and fTelsMobile, each with its own value. The typed
            // text travels only as a parameter, never inside the SQL.
            const QString name = QString::fromLatin1(param) + c;
            any << d.containsText(c, name);
            params.push_back({name, db::Dialect::containsPattern(text.trimmed())});
        }
        terms << QStringLiteral("(") + any.join(QStringLiteral(" or ")) + QStringLiteral(")");
    };
    contains({QStringLiteral("sName")}, edtName->text(), "fName");
    contains({QStringLiteral("sTel1"), QStringLiteral("sMobile")}, edtTel->text(), "fTel");
    contains({QStringLiteral("sAddress")}, edtAddress->text(), "fAddress");
    db::Where where;
    if (!terms.isEmpty())
        where.text = QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
    where.text += QStringLiteral(" order by sNo");
    where.params = params;
    // The condition ends in "order by sNo", so the short list holds the lowest numbers and keeps
    // the same order from search to search.
    customers_->LoadRecords(where);
    FillList();
}

void TfrmCst_CustomerSelect::FillList()
{
    lvCustomer->clear();
    int shown = 0;
    for (const auto& c : customers_->Records) {
        // The limit cuts the display, not the query: with 45 records loaded the loop stops at the
        // 31st, and unticking the box shows all 45.
        if (chkDisplay->isChecked() && shown >= kShortList)
            break;
        ++shown;
        auto* item = new QTreeWidgetItem(lvCustomer);
        // btnOKClick reads the member's number back from column 0, so this column must keep it.
        item->setText(0, c->sNo);
        item->setText(1, c->sName);
        // Looked up once for each listed row, so the short list also keeps the number of lookups
        // small.
        item->setText(2, cards_->GetCardNoOfCustomer(c->sNo));
        item->setText(3, c->nSex == 1 ? QStringLiteral("男") : QStringLiteral("女"));
        item->setText(4, c->dtBirthDay.isValid() ? c->dtBirthDay.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        item->setText(5, c->sIDCard);
        item->setText(6, c->sTel1);
        item->setText(7, c->sAddress);
    }
    // Member numbers are long: the clerk reads them whole.
    lvCustomer->resizeColumnToContents(0);
}

void TfrmCst_CustomerSelect::btnOKClick()
{
    const QTreeWidgetItem* item = lvCustomer->currentItem();
    // A current item can exist without being selected; only a row the clerk sees marked is taken.
    // Otherwise the dialog stays open.
    if (!item || !item->isSelected())
        return;
    CustomerNo = item->text(0);
    accept();
}

void TfrmCst_CustomerSelect::btnCloseClick()
{
    // Clears a number left from an earlier choice, so the caller does not take a cancelled dialog
    // for a selection.
    CustomerNo.clear();
    reject();
}
