/*
 * Shows two reminder lists on tabs: members with a birthday in a range of days, and garments near
 * their planned collection time. Both queries run by themselves on the first showing and again
 * from their buttons. Birthdays are filled by a TBirthdayFill that can still be adding rows after
 * the query returns, while due garments are loaded in one go. The group message takes its names
 * and numbers from the birthday model, so that fill has to finish first.
 */
#include "counter/sms/uDayRemind.h"

#include "counter/core/uBirthdayFill.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uMainLists.h"
#include "counter/core/uMainQueries.h"
#include "counter/sms/uSmsSend.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The model takes ownership of the new items, so they are freed when their row is removed or the
// model is destroyed.
void appendRow(QStandardItemModel* m, const QStringList& cells)
{
    QList<QStandardItem*> row;
    for (const QString& c : cells)
        row << new QStandardItem(c);
    m->appendRow(row);
}

QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm")); }

} // namespace

TfrmDayRemind::TfrmDayRemind(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption)
{
    setWindowTitle(QStringLiteral("每日提醒"));
    tabs = new QTabWidget(this);

    auto* birthdayTab = new QWidget;
    birthdays = new QStandardItemModel(0, 6, this);
    // The filler writes into this model, so the model has to exist first; both belong to the
    // window and end with it.
    BirthdayFill = new TBirthdayFill(birthdays, this);
    // The column order matters beyond display: suiButton1Click reads the name from column 0 and
    // the phone number from column 3.
    birthdays->setHorizontalHeaderLabels({QStringLiteral("姓名"), QStringLiteral("卡号"), QStringLiteral("卡类型"),
                                          QStringLiteral("电话"), QStringLiteral("生日"), QStringLiteral("地址")});
    // Both radio buttons share one parent, which makes them exclude each other without a button
    // group.
    rbToday = new QRadioButton(QStringLiteral("今天生日的会员"), birthdayTab);
    rbSoon = new QRadioButton(QStringLiteral("近期生日会员"), birthdayTab);
    rbToday->setChecked(true);
    edtDay = new QLineEdit(QStringLiteral("7"), birthdayTab);
    edtDay->setMaximumWidth(50);
    btnQueryBirthDay = new QPushButton(QStringLiteral("查询"), birthdayTab);
    suiButton1 = new QPushButton(QStringLiteral("短信群发"), birthdayTab);
    auto* closeBirthday = new QPushButton(QStringLiteral("关闭"), birthdayTab);
    auto* bar = new QHBoxLayout;
    bar->addWidget(rbToday);
    bar->addWidget(rbSoon);
    bar->addWidget(edtDay);
    bar->addWidget(new QLabel(QStringLiteral("天内"), birthdayTab));
    bar->addStretch();
    bar->addWidget(btnQueryBirthDay);
    bar->addWidget(suiButton1);
    bar->addWidget(closeBirthday);
    auto* bv = new QVBoxLayout(birthdayTab);
    bv->addLayout(bar);
    bv->addWidget(NewReminderListView(birthdays, birthdayTab));
    tabs->addTab(birthdayTab, QStringLiteral("生日会员"));

    auto* dueTab = new QWidget;
    dues = new QStandardItemModel(0, 6, this);
    dues->setHorizontalHeaderLabels({QStringLiteral("单号"), QStringLiteral("序号"), QStringLiteral("衣物名称"),
                                     QStringLiteral("收衣时间"), QStringLiteral("计划取衣时间"),
                                     QStringLiteral("类型")});
    cbWarning = new QComboBox(dueTab);
    // The item's text is also its value: QueryDueDates hands it to WarningHours, so the entries
    // come from the same module that interprets them.
    for (const QString& item : mainwindow::WarningItems())
        cbWarning->addItem(item);
    cbWarning->setCurrentIndex(0);
    btnQueryDue = new QPushButton(QStringLiteral("查询"), dueTab);
    auto* closeDue = new QPushButton(QStringLiteral("关闭"), dueTab);
    auto* dbar = new QHBoxLayout;
    dbar->addWidget(new QLabel(QStringLiteral("预警时间"), dueTab));
    dbar->addWidget(cbWarning);
    dbar->addStretch();
    dbar->addWidget(btnQueryDue);
    dbar->addWidget(closeDue);
    auto* dv = new QVBoxLayout(dueTab);
    dv->addLayout(dbar);
    dv->addWidget(NewReminderListView(dues, dueTab));
    tabs->addTab(dueTab, QStringLiteral("交期提醒"));

    auto* root = new QVBoxLayout(this);
    root->addWidget(tabs);
    setFixedSize(720, 460);
    connect(btnQueryBirthDay, &QPushButton::clicked, this, &TfrmDayRemind::btnQueryBirthDayClick);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmDayRemind::suiButton1Click);
    connect(btnQueryDue, &QPushButton::clicked, this, &TfrmDayRemind::QueryDueDates);
    connect(closeBirthday, &QPushButton::clicked, this, &QDialog::reject);
    connect(closeDue, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDayRemind::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // A show event comes each time the window is shown; the flag keeps a later one from running
    // the queries again and replacing what the clerk looked up.
    if (shown_)
        return;
    shown_ = true;
    btnQueryBirthDayClick();
    QueryDueDates();
}

void TfrmDayRemind::btnQueryBirthDayClick()
{
    // 0 days means today only, and the day field is read only for the second choice, so a bad
    // entry there doesn't hinder the query for today.
    int days = 0;
    if (rbSoon->isChecked()) {
        bool ok = false;
        days = edtDay->text().trimmed().toInt(&ok);
        // Empty or non-numeric text fails the conversion; a refused entry returns before Start,
        // leaving the present list as it is.
        if (!ok || days < 0) {
            ui::showMessage(QStringLiteral("天数输入错误"), this);
            return;
        }
    }
    // Every card counts here, valid or not; the range goes on into January.
    BirthdayFill->Start(dmDatabase->adoCnn, mainwindow::BirthdayRanges(Clock::today(), days), false);
}

void TfrmDayRemind::suiButton1Click()
{
    // The group gets every member of the list, not only those shown so far.
    if (!BirthdayFill->Finish())
        return;
    TfrmSmsSend form(this);
    // Names and Mobiles grow together, one entry a row, so the same index in both means the same
    // member; a member without a phone number still gets an entry.
    for (int r = 0; r < birthdays->rowCount(); ++r) {
        form.Names << birthdays->item(r, 0)->text();
        form.Mobiles << birthdays->item(r, 3)->text();
    }
    // Names, numbers and flag are set before the window runs, as execModal returns only when it is
    // closed.
    form.FillFlag = 1;
    ui::execModal(form);
}

void TfrmDayRemind::QueryDueDates()
{
    const int hours = mainwindow::WarningHours(cbWarning->currentText());
    RunShowingDbError([&] {
        // Loading comes before clearing: if the query throws, removeRows isn't reached and the
        // earlier list stays visible beside the error.
        const auto rows = LoadDueGarments(dmDatabase->adoCnn, Clock::now(), hours);
        dues->removeRows(0, dues->rowCount());
        for (const DueRow& r : rows)
            appendRow(dues, {r.sDocNo, r.sSeqNo, r.sClothesName, stamp(r.dtYmd), stamp(r.dtPlanDate), r.sType});
    });
}
