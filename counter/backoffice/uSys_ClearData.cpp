#include "counter/backoffice/uSys_ClearData.h"

#include "counter/backoffice/uReportGrid.h"

#include "counter/core/uDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>

namespace {

// The tables the database has, in lower case.
QSet<QString> existingTables(db::Connection& c)
{
    const QString sql = c.engine() == db::Engine::SQLite
                            ? QStringLiteral("select name from sqlite_master where type = 'table'")
                            : QStringLiteral("select tablename from pg_tables where schemaname = current_schema()");
    QSet<QString> names;
    c.select(sql, {}, [&](const QSqlQuery& q) { names.insert(db::Connection::readText(q.value(0)).toLower()); });
    return names;
}

db::Where dateCondition(const QString& column, const TClearRange& r)
{
    db::Where w(QStringLiteral(" where 1 = 1"));
    AppendDayRange(w, column, r.start, r.end);
    return w;
}

class Clearing {
public:
    Clearing(db::Connection& c, const TClearRange& r) : c_(c), r_(r), tables_(existingTables(c)) {}

    // Rows of table whose own date column is in the range.
    void dated(const char* table, const char* column)
    {
        if (!has(table, table))
            return;
        const db::Where w = dateCondition(QString::fromLatin1(column), r_);
        c_.exec(QStringLiteral("delete from ") + QString::fromLatin1(table) + w.text, w.params);
    }
    // Rows of child whose document (sDocNo) is one of master's in the range;
    // run before master's own rows go.
    void children(const char* child, const char* master, const char* column)
    {
        if (!has(child, master))
            return;
        const db::Where w = dateCondition(QString::fromLatin1(column), r_);
        c_.exec(QStringLiteral("delete from ") + QString::fromLatin1(child) +
                    QStringLiteral(" where sDocNo in (select sDocNo from ") + QString::fromLatin1(master) + w.text +
                    QStringLiteral(")"),
                w.params);
    }
    void all(const char* table)
    {
        if (has(table, table))
            c_.exec(QStringLiteral("delete from ") + QString::fromLatin1(table));
    }
    void sql(const char* table, const char* text)
    {
        if (has(table, table))
            c_.exec(QString::fromLatin1(text));
    }

private:
    bool has(const char* a, const char* b) const
    {
        return tables_.contains(QString::fromLatin1(a).toLower()) && tables_.contains(QString::fromLatin1(b).toLower());
    }
    db::Connection& c_;
    TClearRange r_;
    QSet<QString> tables_;
};

} // namespace

void ClearBusinessData(db::Connection& c, const TClearRange& range)
{
    Clearing x(c, range);
    // Child rows first: the header rows are what finds them.
    for (const char* child : {"tSal_Clothes", "tSal_Payment", "tSal_RecDetl", "tSal_ServicePlus"})
        x.children(child, "tSal_RecMast", "dtYmd");
    x.dated("tSal_RecMast", "dtYmd");
    x.dated("tSal_Record", "dtStart");
    x.dated("tSal_CancelMast", "dtCancelDate");
    x.children("tSal_RefundDetl", "tSal_RefundMast", "dtYmd");
    x.dated("tSal_RefundMast", "dtYmd");
    x.children("tSal_ReWashDetl", "tSal_ReWashMast", "dtDate");
    x.dated("tSal_ReWashMast", "dtDate");
    x.dated("tSal_TicketSale", "dtYmd");
    x.sql("tSal_MoneyBox", "update tSal_MoneyBox set cBakAmt = 0, cCash = 0, cTicket = 0");
    x.all("tSal_MoneyBoxDetl");
    x.all("Message");
    x.all("Message2");
}

void ClearMemberData(db::Connection& c, const TClearRange& range)
{
    Clearing x(c, range);
    x.dated("tCst_Card", "dtRegDate");
    x.dated("tCst_Customer", "dtRegDate");
    x.dated("tCst_CardHanged", "dtYmd");
}

void ClearCardTransactions(db::Connection& c, const TClearRange& range)
{
    Clearing x(c, range);
    for (const char* t :
         {"tCst_CardExchange", "tCst_CardHanged", "tCst_ClearCard", "tCst_CstValueProc", "tCst_IssueCard"})
        x.dated(t, "dtYmd");
}

QString RunDataClearing(db::Connection& c, const TClearRange& range, bool sale, bool member, bool exchange)
{
    const QString saleFailed = QStringLiteral("清空营业数据失败");
    const QString memberFailed = QStringLiteral("清空会员资料失败");
    const QString exchangeFailed = QStringLiteral("清空会员交易记录失败");
    // A failure before the first group (the transaction's begin) is the first group's.
    QString failed = sale ? saleFailed : member ? memberFailed : exchangeFailed;
    try {
        db::Transaction tx(c);
        if (sale) {
            failed = saleFailed;
            ClearBusinessData(c, range);
        }
        if (member) {
            failed = memberFailed;
            ClearMemberData(c, range);
        }
        if (exchange) {
            failed = exchangeFailed;
            ClearCardTransactions(c, range);
        }
        if (!tx.commit())
            throw db::Error(db::failureMessage(QStringLiteral("事务提交失败"), tx.failure()));
    } catch (const db::Error& e) {
        return failed + QStringLiteral("\n") + e.text();
    }
    return {};
}

TfrmSys_ClearData::TfrmSys_ClearData(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmSys_ClearData"));
    setWindowTitle(QStringLiteral("数据清空"));
    auto* grid = new QGridLayout(this);
    auto picker = [this](QCheckBox*& check, QDateEdit*& date, const QDate& day, const char* name) {
        check = new QCheckBox(this);
        check->setChecked(true);
        date = NewDatePicker(day, this);
        date->setObjectName(QString::fromLatin1(name));
        connect(check, &QCheckBox::toggled, date, &QWidget::setEnabled);
    };
    picker(chkStart, dtpStart, Clock::today().addDays(-1), "dtpStart");
    picker(chkEnd, dtpEnd, Clock::today(), "dtpEnd");
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("起止时间")));
    dates->addWidget(chkStart);
    dates->addWidget(dtpStart);
    dates->addWidget(new QLabel(QStringLiteral("至")));
    dates->addWidget(chkEnd);
    dates->addWidget(dtpEnd);
    grid->addLayout(dates, 0, 0, 1, 3);
    chkSale = new QCheckBox(QStringLiteral("营业数据"), this);
    chkCard = new QCheckBox(QStringLiteral("会员资料"), this);
    chkExchange = new QCheckBox(QStringLiteral("会员卡交易记录"), this);
    int col = 0;
    for (QCheckBox* b : {chkSale, chkCard, chkExchange}) {
        b->setChecked(true);
        grid->addWidget(b, 1, col++);
    }
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSys_ClearData::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSys_ClearData::btnOKClick()
{
    if (!chkSale->isChecked() && !chkCard->isChecked() && !chkExchange->isChecked()) {
        ui::showMessage(QStringLiteral("请选择要清空的数据"), this);
        return;
    }
    const TClearRange range{chkStart->isChecked() ? dtpStart->date() : QDate(),
                            chkEnd->isChecked() ? dtpEnd->date() : QDate()};
    if (!ui::askDefaultNo(QStringLiteral("清空的数据将无法恢复，确实要清空吗？"), this))
        return;
    const QString failed = RunDataClearing(dmDatabase->adoCnn, range, chkSale->isChecked(), chkCard->isChecked(),
                                           chkExchange->isChecked());
    if (!failed.isEmpty()) {
        ui::showMessage(failed, this);
        return;
    }
    ui::showMessage(QStringLiteral("清空数据成功"), this);
    accept();
}
