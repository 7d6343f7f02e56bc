/*
 * A dialog that sends one text to the ticked rows of an editable grid. The caller's lists become
 * rows when the window is first shown. Sending copies the ticked numbers and the text, passes them
 * through one sender on a worker thread, and queues each row's outcome back to the model, since
 * model and widgets belong to the user-interface thread. The worker gathers the counts, and the
 * form reads them once the run has returned. The query for messages left uses a sender of its own.
 */
#include "counter/sms/uSmsSend.h"

#include "counter/core/uDatabase.h"
#include "counter/sms/uSmsGateway.h"
#include "platform/offthread/OffThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Counted in UTF-16 units, not bytes, so a common Chinese character counts as one.
constexpr int kMaxText = 255;
QString folder() { return dmDatabase ? dmDatabase->ProgramFolder() : QString(); }
} // namespace

TfrmSmsSend::TfrmSmsSend(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("短信群发"));
    // The slots address cells by these fixed columns: 0 tick, 1 name, 2 number, 3 result. Moving a
    // column means changing each of those indexes.
    list = new QStandardItemModel(0, 4, this);
    list->setHorizontalHeaderLabels(
        {QStringLiteral("发送否"), QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("发送结果")});
    grid = new QTableView(this);
    grid->setModel(list);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Enter ticks or unticks a member, or opens a name or number to type.
    ui::EditByKeys(grid);
    memText = new QPlainTextEdit(this);
    memText->setMaximumHeight(90);
    // Setting the shortened text fires this signal again. A text of 300 units is cut to 255, and
    // the nested call finds nothing more to cut, so the recursion ends there.
    connect(memText, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memText->toPlainText();
        if (t.size() > kMaxText)
            memText->setPlainText(t.left(kMaxText));
    });
    progress = new QProgressBar(this);
    progress->setValue(0);
    lblLeft = new QLabel(this);
    btnAdd = new QPushButton(QStringLiteral("添加"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnSend = new QPushButton(QStringLiteral("发送短信"), this);
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    // Enter finishes a name or number typed in the list; it never adds a row
    // or sends: no button is the default one.
    for (QPushButton* b : {btnAdd, btnDelete, btnSend, btnQuery, btnClose})
        b->setAutoDefault(false);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSmsSend::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmSmsSend::btnDeleteClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrmSmsSend::btnSendClick);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmSmsSend::btnQueryClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(btnAdd);
    rowButtons->addWidget(btnDelete);
    rowButtons->addStretch();
    rowButtons->addWidget(lblLeft);
    rowButtons->addWidget(btnQuery);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progress, 1);
    bottom->addWidget(btnSend);
    bottom->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addWidget(grid, 1);
    root->addLayout(rowButtons);
    root->addWidget(new QLabel(QStringLiteral("  发送内容"), this));
    root->addWidget(memText);
    root->addWidget(new QLabel(QStringLiteral("注：每条短信内容最长只能70个汉字!"), this));
    root->addLayout(bottom);
    resize(520, 480);
}

void TfrmSmsSend::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (filled_)
        return;
    // A dialog can be hidden and shown again; the flag keeps the caller's lists from being added
    // twice.
    filled_ = true;
    // The shorter list decides: 3 names with 2 numbers give 2 rows.
    if (FillFlag == 1)
        for (qsizetype i = 0; i < Names.size() && i < Mobiles.size(); ++i)
            addRow(true, Names[i], Mobiles[i]);
}

// Creates an item for all four cells, also the empty ones, because sending dereferences the items
// of columns 0, 2 and 3 without a null test. Tick and result are not editable as text, though the
// tick can still be switched.
void TfrmSmsSend::addRow(bool checked, const QString& name, const QString& mobile)
{
    auto* check = new QStandardItem;
    check->setCheckable(true);
    check->setEditable(false);
    check->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    auto* result = new QStandardItem;
    result->setEditable(false);
    list->appendRow({check, new QStandardItem(name), new QStandardItem(mobile), result});
}

void TfrmSmsSend::btnAddClick()
{
    // The row starts ticked but without a number, and sending skips it until one is typed.
    addRow(true, QString(), QString());
    const QModelIndex name = list->index(list->rowCount() - 1, 1);
    grid->setCurrentIndex(name);
    grid->edit(name);
}

void TfrmSmsSend::btnDeleteClick()
{
    const QModelIndex current = grid->currentIndex();
    if (current.isValid())
        list->removeRow(current.row());
}

// Moving the focus to the grid takes it from the cell's editor, which makes the view commit the
// typed text to the model. Without this, sending could read the number as it was before the edit.
// Focus outside the grid is left alone.
void TfrmSmsSend::postEdit()
{
    // A cell still being typed in is taken as it stands.
    if (QWidget* editor = QApplication::focusWidget(); editor && grid->isAncestorOf(editor) && editor != grid)
        grid->setFocus();
}

void TfrmSmsSend::btnSendClick()
{
    postEdit();
    const QString text = memText->toPlainText();
    if (text.isEmpty()) {
        ui::showMessage(QStringLiteral("请输入短信内容"), this);
        return;
    }
    const int rows = list->rowCount();
    // Indexed by row so that each outcome finds its row again. An unticked row and a ticked one
    // with a blank number both stay empty. The copy is made here because the worker must not read
    // the model.
    std::vector<QString> mobiles(static_cast<size_t>(rows)); // empty: skipped
    for (int r = 0; r < rows; ++r)
        if (list->item(r, 0)->checkState() == Qt::Checked)
            mobiles[static_cast<size_t>(r)] = list->item(r, 2)->text().trimmed();
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy indicator.
    progress->setMaximum(std::max(rows, 1));
    progress->setValue(0);
    TSmsBulkCounts counts;
    bool stopped = false;
    // Off for the whole run, so a second send cannot start over the same rows.
    btnSend->setEnabled(false);
    QProgressBar* bar = progress;
    QStandardItemModel* model = list;
    for (int r = 0; r < rows; ++r)
        list->item(r, 3)->setText(QString());
    offthread::run([&] {
        // One sender serves all rows: the library channel connects once, and the destructor
        // disconnects on the worker when the run ends.
        TSmsSender sender(ReadSmsSettings(folder()));
        QString error;
        // Connecting ahead reports a failed connect once, before any number is tried, and not
        // again for each row. The web channels have no connection to open.
        if (sender.Settings().MsgIndex == 0 && !sender.ConnectSms(&error)) {
            counts.firstProblem = error;
            stopped = true;
            return;
        }
        // A number that fails (a slow or refusing service) does not stop
        // the rest; each row shows what became of its message.
        for (int r = 0; r < rows; ++r) {
            const QString& mobile = mobiles[static_cast<size_t>(r)];
            QString shown;
            if (!mobile.isEmpty()) {
                const TSmsResult result = sender.Send(mobile, text);
                if (result.sent()) {
                    ++counts.sent;
                    shown = QStringLiteral("成功");
                } else {
                    ++counts.failed;
                    // The final report carries only the first reason; each failed row shows its
                    // own.
                    if (counts.firstProblem.isEmpty())
                        counts.firstProblem = result.message;
                    shown = QStringLiteral("失败：") + result.message;
                }
            }
            // Queued to the bar's thread with copies of r and shown, since the loop has moved on
            // by the time the call runs. Skipped rows advance the bar too but leave their result
            // cell empty.
            QMetaObject::invokeMethod(
                bar,
                [bar, model, r, shown] {
                    bar->setValue(r + 1);
                    if (!shown.isEmpty() && r < model->rowCount())
                        model->item(r, 3)->setText(shown);
                },
                Qt::QueuedConnection);
        }
    });
    btnSend->setEnabled(true);
    // Stored before the early return, so the form also holds the counts of a send that could not
    // connect.
    LastCounts = counts;
    // A failed connect leaves both counts at 0; its reason is then shown alone, without a report.
    if (stopped && counts.sent + counts.failed == 0) {
        ui::showMessage(counts.firstProblem, this);
        return;
    }
    // An empty list queues no update and would leave the bar at 0 of 1; this moves it to the end.
    if (!stopped)
        progress->setValue(progress->maximum());
    // Skipped rows are in neither number: of 5 rows with 1 unticked and 1 blank, 2 accepted and 1
    // refused are reported as 2 and 1.
    QString report = (stopped ? QStringLiteral("发送中止：成功%1条，失败%2条，未发送%3条")
                                    .arg(counts.sent)
                                    .arg(counts.failed)
                                    .arg(counts.notTried)
                              : QStringLiteral("发送完毕：成功%1条，失败%2条").arg(counts.sent).arg(counts.failed));
    if (!counts.firstProblem.isEmpty())
        report += u'\n' + counts.firstProblem;
    ui::showMessage(report, this);
}

void TfrmSmsSend::btnQueryClick()
{
    int left = 0;
    QString error;
    bool ok = false;
    // The lambda writes to locals by reference, so this call has to last until the work is done.
    offthread::run([&] {
        TSmsSender sender(ReadSmsSettings(folder()));
        // Asks the library whatever MsgIndex says, as TSmsSender has a count only there. The &&
        // asks for the count only once connected, and error holds the reason of the step that
        // failed.
        ok = sender.ConnectSms(&error) && sender.MessagesLeft(&left, &error);
    });
    if (!ok) {
        ui::showMessage(error, this);
        return;
    }
    lblLeft->setText(QStringLiteral("剩余条数：") + QString::number(left));
}
