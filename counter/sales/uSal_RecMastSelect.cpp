/*
 * Searches the open orders by the fields the clerk fills in and returns the number of the one
 * chosen. Filter turns the widgets into a plain TRecMastFilter, RecMastSelectWhere turns that into
 * a condition with bound values, and bbNextClick loads the matching records and lists them.
 * btnOKClick then reads the order number back from the selected row into SelectedDocNo. The window
 * opens with an empty list; nothing is searched until the query button is pressed.
 */
#include "counter/sales/uSal_RecMastSelect.h"

#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "platform/types/Clock.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

db::Where RecMastSelectWhere(const TRecMastFilter& f)
{
    // The fixed first condition lets add put " and " before whatever follows, and it stands even
    // when all fields are empty.
    db::Where w{QStringLiteral(" where nIsClose = 0"), {}};
    auto add = [&](const QString& text, const QString& name, const QVariant& value) {
        w.text += QStringLiteral(" and ") + text;
        w.params.push_back({name, value});
    };
    if (f.useStart)
        add(QStringLiteral("dtYmd>=:dtStart"), QStringLiteral("dtStart"), QDateTime(f.start, QTime(0, 0)));
    // The bound is midnight after the end day, with "<", so times during that day count. An end of
    // 3 May gives dtYmd < 4 May 00:00, which takes in an order of 3 May 18:30.
    if (f.useEnd)
        add(QStringLiteral("dtYmd<:dtEnd"), QStringLiteral("dtEnd"), QDateTime(f.end.addDays(1), QTime(0, 0)));
    // Telephone, name and plate text are compared with "=", so typing a part of the value does not
    // find the order.
    if (!f.tel.isEmpty())
        add(QStringLiteral("sTel=:sTel"), QStringLiteral("sTel"), f.tel);
    if (!f.name.isEmpty())
        add(QStringLiteral("sCstName=:sCstName"), QStringLiteral("sCstName"), f.name);
    // The text typed under "车牌号" is looked up in the column sIDCard.
    if (!f.idCard.isEmpty())
        add(QStringLiteral("sIDCard=:sIDCard"), QStringLiteral("sIDCard"), f.idCard);
    // A subquery instead of a join, so an order holding two garments of this kind is still listed
    // once.
    if (!f.clothesNo.isEmpty())
        add(QStringLiteral("sDocNo in (select sDocNo from tSal_Clothes where sClothesNo=:sClothesNo)"),
            QStringLiteral("sClothesNo"), f.clothesNo);
    return w;
}

// Codes without a case give an empty text. The search in this window admits 0 alone, so its rows
// read "未结".
QString OrderStateText(int isClose)
{
    switch (isClose) {
    case -1: return QStringLiteral("作废");
    case 0: return QStringLiteral("未结");
    case 1: return QStringLiteral("已结");
    case 3: return QStringLiteral("退赔");
    default: return {};
    }
}

TfrmSal_RecMastSelect::TfrmSal_RecMastSelect(QWidget* owner, TdmDatabase& dm)
    : QDialog(owner), dm_(dm), mast_(std::make_unique<counter::TtSal_RecMast>(dm.adoCnn))
{
    setWindowTitle(QStringLiteral("交易单据"));
    auto* top = new QGridLayout;
    const QDateTime now = Clock::now();
    // Takes the member pointers by reference and fills them in. Unticking greys out the date but
    // does not clear it; the filter drops the day through useStart or useEnd.
    auto dayPicker = [&](QCheckBox*& tick, QDateEdit*& picker, const QDate& day) {
        tick = new QCheckBox(this);
        tick->setChecked(true);
        picker = new QDateEdit(day, this);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
        connect(tick, &QCheckBox::toggled, picker, &QWidget::setEnabled);
    };
    // The search starts out covering yesterday and today: on 10 May the pickers show 9 May and 10
    // May.
    dayPicker(chkStart, dtpStart, now.addDays(-1).date());
    dayPicker(chkEnd, dtpEnd, now.date());
    top->addWidget(new QLabel(QStringLiteral("收衣时间"), this), 0, 0);
    top->addWidget(chkStart, 0, 1);
    top->addWidget(dtpStart, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("至"), this), 0, 3);
    top->addWidget(chkEnd, 0, 4);
    top->addWidget(dtpEnd, 0, 5);
    edtTel = new QLineEdit(this);
    edtName = new QLineEdit(this);
    edtIDCard = new QLineEdit(this);
    wwDBLookupCombo1 = new QComboBox(this);
    // The blank first entry carries an empty value, which the filter takes as no garment
    // condition.
    wwDBLookupCombo1->addItem(QString(), QString());
    top->addWidget(new QLabel(QStringLiteral("客户电话"), this), 1, 0);
    top->addWidget(edtTel, 1, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("衣物"), this), 1, 3);
    top->addWidget(wwDBLookupCombo1, 1, 4, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("姓名"), this), 2, 0);
    top->addWidget(edtName, 2, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("车牌号"), this), 2, 3);
    top->addWidget(edtIDCard, 2, 4, 1, 2);
    bbNext = new QPushButton(QStringLiteral("查询"), this);
    top->addWidget(bbNext, 0, 6, 3, 1);

    lvMast = new QTreeWidget(this);
    lvMast->setRootIsDecorated(false);
    lvMast->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMast->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMast->setHeaderLabels({QStringLiteral("单号"), QStringLiteral("收衣日期"), QStringLiteral("客户姓名"),
                             QStringLiteral("联系电话"), QStringLiteral("计划取衣"), QStringLiteral("衣物件数"),
                             QStringLiteral("状态")});
    lvMast->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(lvMast, 1);
    all->addLayout(buttons);
    resize(720, 460);

    connect(bbNext, &QPushButton::clicked, this, &TfrmSal_RecMastSelect::bbNextClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSal_RecMastSelect::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSal_RecMastSelect::btnCloseClick);
    // The index passed in is ignored; btnOKClick works from the list's current row.
    ui::ChooseByKeys(lvMast, [this](const QModelIndex&) { btnOKClick(); });

    // Runs after the widgets are laid out and connected, so if the garment kinds cannot be read,
    // the other search fields still work.
    TfrmBase::RunShowingDbError(this, [this] {
        dm_.adoCnn.select(QStringLiteral("Select sClothesNo,sClothesName from tBas_Clothes order by sClothesNo"), {},
                          [this](const QSqlQuery& q) {
                              const QString no = db::Connection::readText(q.value(0));
                              // The caption is name, two blanks, number. The number is also stored
                              // as the item's data, which is what Filter reads, so the caption can
                              // change without affecting the search.
                              wwDBLookupCombo1->addItem(
                                  db::Connection::readText(q.value(1)) + QStringLiteral("  ") + no, no);
                          });
    });
}

// The header only forward-declares TtSal_RecMast; its complete type is needed here to delete
// mast_.
TfrmSal_RecMastSelect::~TfrmSal_RecMastSelect() = default;

TRecMastFilter TfrmSal_RecMastSelect::Filter() const
{
    TRecMastFilter f;
    f.useStart = chkStart->isChecked();
    f.useEnd = chkEnd->isChecked();
    f.start = dtpStart->date();
    f.end = dtpEnd->date();
    // Trimmed, so a field holding nothing but blanks adds no condition.
    f.tel = edtTel->text().trimmed();
    f.name = edtName->text().trimmed();
    f.idCard = edtIDCard->text().trimmed();
    f.clothesNo = wwDBLookupCombo1->currentData().toString();
    return f;
}

void TfrmSal_RecMastSelect::bbNextClick()
{
    // A failed search keeps the rows already listed.
    if (!TfrmBase::RunShowingDbError(this, [this] { mast_->LoadRecords(RecMastSelectWhere(Filter())); }))
        return;
    // Clearing also drops the old selection, so a row from the previous search cannot be
    // confirmed.
    lvMast->clear();
    const QString day = QStringLiteral("yyyy-MM-dd");
    for (const auto& r : mast_->Records) {
        // Giving the list as parent appends the row and hands its ownership to the list.
        auto* item = new QTreeWidgetItem(lvMast);
        item->setText(0, r->sDocNo);
        item->setText(1, r->dtYmd.toString(day));
        item->setText(2, r->sCstName);
        item->setText(3, r->sTel);
        item->setText(4, r->dtPlanDate.toString(day));
        item->setText(5, QString::number(r->nClothesQty));
        item->setText(6, OrderStateText(r->nIsClose));
    }
}

void TfrmSal_RecMastSelect::btnOKClick()
{
    const QTreeWidgetItem* item = lvMast->currentItem();
    // In Qt a row can be current without being selected; such a row is not taken, and the dialog
    // stays open.
    if (!item || !item->isSelected())
        return;
    // Column 0 must stay the order number, because the result is read from the displayed text.
    SelectedDocNo = item->text(0);
    accept();
}

void TfrmSal_RecMastSelect::btnCloseClick()
{
    SelectedDocNo.clear();
    reject();
}
