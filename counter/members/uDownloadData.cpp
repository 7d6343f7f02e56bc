/*
 * Downloads card movements from a handheld terminal over a serial port and saves them at the shop.
 * A reader thread queues raw chunks to the window's thread, where received collects them in lines_
 * and notes the end mark; a timer then starts parse, which fills the grid and calls save. The save
 * runs in one transaction, and only a complete, committed download is confirmed to the terminal.
 * The reader must be joined before the port is closed or replaced, which is why stopReader comes
 * first on each of those paths.
 */
#include "counter/members/uDownloadData.h"

#include "counter/core/uDatabase.h"
#include "counter/members/uHandheldProtocol.h"
#include "counter/members/uTerminalCards.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_TermRefused.h"
#include "platform/db/Failure.h"
#include "platform/serial/SerialPort.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace counter {

namespace {
constexpr int kBaud = 115200;
// The most bytes one read asks for; longer data arrives as several chunks that are joined in
// lines_.
constexpr qsizetype kReadSize = 100;
} // namespace

TfrmDownloadData::TfrmDownloadData(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmDownloadData"));
    setWindowTitle(QStringLiteral("手持机数据下载"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("端口号"), this));
    cbbPort = new QComboBox(this);
    // btnStartClick passes the index of the entry to openPort, not its name, so the entries must
    // stay in port order without gaps: index 0 is COM1.
    for (int i = 1; i <= 9; ++i)
        cbbPort->addItem(QStringLiteral("COM%1").arg(i));
    cbbPort->setCurrentIndex(0);
    top->addWidget(cbbPort);
    btnStart = new QPushButton(QStringLiteral("开始下载"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    // Buttons in a Qt dialog are auto-default, so Enter could press one; with this off on both,
    // Enter neither starts a download nor cancels one.
    btnStart->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    top->addWidget(btnStart);
    top->addWidget(btnCancel);
    main->addLayout(top);
    Label1 = new QLabel(this);
    lbInfo = new QLabel(this);
    main->addWidget(Label1);
    main->addWidget(lbInfo);
    grid = new QTableWidget(0, 8, this);
    grid->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("卡号"), QStringLiteral("时间"),
                                     QStringLiteral("类型"), QStringLiteral("金额"), QStringLiteral("余额"),
                                     QStringLiteral("操作员"), QStringLiteral("Pos编号")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui::ShowByKeys(grid);
    main->addWidget(grid, 1);
    tmrParse = new QTimer(this);
    // One tick serves both the start of parsing and the timeout, so either may come about a second
    // late.
    tmrParse->setInterval(1000);
    connect(tmrParse, &QTimer::timeout, this, &TfrmDownloadData::tmrParseTimer);
    connect(btnStart, &QPushButton::clicked, this, &TfrmDownloadData::btnStartClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 420);
}

TfrmDownloadData::~TfrmDownloadData()
{
    // Destroying a std::thread that is still joinable ends the program, and the reader uses both
    // this object and the port.
    stopReader();
    if (port_)
        port_->close();
}

void TfrmDownloadData::done(int result)
{
    // Accepting and rejecting the dialog both pass through here, so closing the window during a
    // download also ends the thread and frees the port.
    tmrParse->stop();
    active_ = false;
    stopReader();
    if (port_)
        port_->close();
    TfrmBase::done(result);
}

void TfrmDownloadData::stopReader()
{
    // The reader looks at the flag between reads that wait at most 50 ms, so the join is short.
    // The flag is cleared only after the join: earlier, the thread could miss it; left set, it
    // would end the next reader at once.
    stop_ = true;
    if (reader_.joinable())
        reader_.join();
    stop_ = false;
}

void TfrmDownloadData::send(const QByteArray& command)
{
    // Without an open port the command is dropped silently, so a caller must send before it closes
    // the port.
    if (port_ && port_->isOpen())
        port_->write(command, std::chrono::milliseconds(2000));
}

void TfrmDownloadData::btnStartClick()
{
    // The previous reader holds a plain pointer to the old port object, so it must have ended
    // before port_ is replaced.
    stopReader();
    lines_.clear();
    btnStart->setEnabled(false);
    endMark_ = false;
    port_ = serial::createPort();
    if (!port_->openPort(cbbPort->currentIndex(), kBaud)) {
        ui::showMessage(QStringLiteral("打开通信端口错误"), this);
        port_->close();
        btnStart->setEnabled(true);
        return;
    }
    // The receive notice: a thread of our own waits for bytes and hands each
    // chunk to the window's thread.
    serial::Port* port = port_.get();
    // Each chunk is copied into the queued call, since the thread goes on reading. Only the
    // window's thread touches lines_ and endMark_, so they need no lock.
    reader_ = std::thread([this, port] {
        while (!stop_) {
            const QByteArray chunk = port->read(kReadSize, std::chrono::milliseconds(50));
            if (!chunk.isEmpty())
                QMetaObject::invokeMethod(
                    this, [this, chunk] { received(chunk); }, Qt::QueuedConnection);
        }
    });
    active_ = true;
    // The quiet time counts from the start command, so a terminal that never answers also runs
    // into the timeout.
    quiet_.start();
    send(handheld::kStart);
    lbInfo->setText(QStringLiteral("正在等待数据"));
    tmrParse->start();
}

void TfrmDownloadData::received(const QByteArray& chunk)
{
    // Chunks queued before the download ended can still be delivered afterwards; they must not get
    // into lines_.
    if (!active_)
        return;
    // A chunk that begins with a zero byte is ignored and does not restart the quiet time either.
    const qsizetype zero = chunk.indexOf('\0');
    if (zero == 0)
        return;
    AppendReceived(lines_, chunk);
    quiet_.restart();
    lbInfo->setText(QStringLiteral("正在接收数据..."));
    // Everything received so far is parsed again for each chunk, because the end mark may be split
    // between two of them. Only the flag is set here; the real parse, with its dialogs, waits for
    // the timer.
    if (ParseHandheld(lines_).endMark)
        endMark_ = true;
}

void TfrmDownloadData::tmrParseTimer()
{
    // parse opens message boxes, and the timer keeps firing while they are open. busy_ stops such
    // a tick from starting a second parse or reporting a timeout.
    if (!active_ || busy_)
        return;
    // Tested before the timeout, so data that arrived whole is parsed however long the line has
    // been quiet. The flag is cleared first so that a resend can set it again.
    if (endMark_) {
        endMark_ = false;
        busy_ = true;
        parse();
        busy_ = false;
        return;
    }
    if (quiet_.elapsed() > TimeoutMs) {
        lbInfo->setText(QStringLiteral("接收数据超时"));
        // finish comes before the message: with the timer still running, the next tick would
        // report the timeout again behind the open box.
        finish();
        ui::showMessage(QStringLiteral("接收数据超时，请检查手持机后重新下载"), this);
    }
}

void TfrmDownloadData::parse()
{
    lbInfo->setText(QStringLiteral("正在解析数据..."));
    const THandheldText t = ParseHandheld(lines_);
    RejectedLines = t.rejectedLines;
    Label1->setText(t.headerLine);
    grid->setRowCount(0);
    for (const THandheldRecord& r : t.records) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        // Amount and balance each add principal and bonus, so 50 and 10 show as 60.00. The
        // position 99 is the one saveRecords stores in nPos.
        const QStringList cells = {QString::number(row + 1),
                                   r.sCardNo,
                                   r.dtYmd.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   r.nFlag == 3 ? QStringLiteral("手持机充值") : QStringLiteral("手持机扣款"),
                                   QString::number((r.cCashPay + r.cFreeCost).toDouble(), 'f', 2),
                                   QString::number((r.cPrincipal + r.cBonus).toDouble(), 'f', 2),
                                   QString(),
                                   QStringLiteral("99")};
        for (int c = 0; c < cells.size(); ++c)
            grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    if (!t.rejectedLines.empty()) {
        QStringList numbers;
        for (int n : t.rejectedLines)
            numbers << QString::number(n);
        ui::showMessage(QStringLiteral("有%1条记录无法识别（第%2行）")
                            .arg(t.rejectedLines.size())
                            .arg(numbers.join(QStringLiteral("、"))),
                        this);
    }
    // Both conditions are needed: a terminal count of 5 with 4 records and 1 rejected line is not
    // complete.
    const bool complete = t.count == static_cast<int>(t.records.size()) && t.rejectedLines.empty();
    if (!complete) {
        // Yes drops the lines and leaves port, reader and timer running for the second transfer.
        // No saves the records that were recognised, but as an incomplete download.
        if (ui::messageBox(QStringLiteral("询问"), QStringLiteral("数据记录数不对一致,是否重新下载"),
                           ui::Buttons::YesNo, ui::Icon::Warning, this) == ui::Answer::Yes) {
            lbInfo->setText(QStringLiteral("重新下载"));
            send(handheld::kResend);
            lines_.clear();
            quiet_.restart();
            return;
        }
    }
    save(t, complete);
}

bool TfrmDownloadData::saveRecords(db::Connection& c, const THandheldText& t, bool& again)
{
    TtCst_CardExchange exchanges(c);
    TtCst_Card cards(c);
    cards.SetShop(dmDatabase->ShopNo, dmDatabase->PosNo);
    db::Transaction tr(c);
    // The cards first, in number order, each read under its lock and checked
    // (the lock order): a card without a chip takes each movement on what it
    // holds now.
    TTerminalCards terminal(cards);
    // One entry for each record, so a card with several movements appears several times.
    std::vector<QString> cardNos;
    for (const THandheldRecord& r : t.records)
        cardNos.push_back(r.sCardNo);
    // again tells RunTerminalImport that the locking failed and not a write. A new attempt can
    // start from nothing, since all working state is local and Notes is set only after the commit.
    if (!terminal.Lock(cardNos)) {
        again = true;
        return false;
    }
    TtCst_TermRefused refused(c);
    const QDateTime now = Clock::now();
    for (const THandheldRecord& r : t.records) {
        TtCst_CardExchangeRec record;
        record.sCardNo = r.sCardNo;
        record.nFlag = r.nFlag;
        record.dtYmd = r.dtYmd;
        // The terminal's counter tells apart two transactions of one card in
        // the same minute.
        record.sDocNo = QString::number(r.nCounter);
        record.cCashPay = r.cCashPay;
        record.cFreeCost = r.cFreeCost;
        // The balance is stored as a total and in its parts: a principal of 80 and a bonus of 15
        // give 95 here, 80 in cCashAfter and 15 in cFreeAfter.
        record.cLeftAmt = r.cPrincipal + r.cBonus;
        record.cCashAfter = r.cPrincipal;
        record.cFreeAfter = r.cBonus;
        record.nTermCount = r.nCounter;
        record.sShopNo = t.shopNo;
        record.nPos = 99;
        TTerminalTake take = terminal.Take(exchanges, record, true);
        if (take.skip)
            continue;
        // Kept at the shop before the terminal is told it may drop it.
        if (!take.refusal.isEmpty()) {
            // A refused record is kept within the same transaction and the loop goes on, so one
            // refused card does not hold up the others. Failing to keep it gives up the whole
            // import, because the terminal might otherwise drop a record stored nowhere.
            if (!refused.Keep(record, TtCst_TermRefused::kSerial, take.refusal, dmDatabase->OperatorID, now))
                return false;
            continue;
        }
        // Card type and home shop are not set from the terminal's record; they come from the card
        // when there is one.
        if (take.card) {
            take.row.nCardType = take.card->nCardType;
            take.row.sNewShopNo = take.card->sShopNo;
        }
        if (!terminal.WriteTaken(exchanges, take, TTerminalSource::Serial, dmDatabase->ShopNo, now))
            return false;
    }
    if (!tr.commit())
        return false;
    Notes = terminal.Notes();
    return true;
}

void TfrmDownloadData::save(const THandheldText& t, bool complete)
{
    // An empty shop number is refused like a foreign one. No kOver is sent on this path, so the
    // terminal is not told to drop its records.
    if (t.shopNo.isEmpty() || t.shopNo != dmDatabase->ShopNo) {
        lbInfo->setText(QStringLiteral("手持机不属于本店"));
        finish();
        ui::showMessage(QStringLiteral("手持机的店号（%1）不是本店的店号，数据未保存").arg(t.shopNo), this);
        return;
    }
    db::Connection& c = dmDatabase->adoCnn;
    QString cause; // the database's reason when the save failed
    // Cleared before the attempt, so a failed save cannot show the notes of an earlier download.
    Notes.clear();
    const bool saved = RunTerminalImport(
        c, [&](bool& again) { return saveRecords(c, t, again); }, cause);
    // The records a card refused, or a re-issue's new card took, are told
    // once the transaction is over; the rest is saved.
    const QString notes = TerminalNotesText(Notes);
    if (saved && !notes.isEmpty())
        ui::showMessage(notes, this);
    if (saved && !complete) {
        // "OVER" lets the terminal drop its records: with some of them
        // missing here it keeps them all for the next download, which skips
        // the rows saved now.
        lbInfo->setText(QStringLiteral("数据不完整"));
        finish();
        ui::showMessage(QStringLiteral("数据不完整：收到的%1条记录已保存，手持机上的数据未清除，请重新下载")
                            .arg(t.records.size()),
                        this);
    } else if (saved) {
        // Sent after the commit, so the terminal is told to drop only what is stored, and before
        // finish, which closes the port.
        send(handheld::kOver);
        lbInfo->setText(QStringLiteral("下载成功"));
        finish();
    } else {
        lbInfo->setText(QStringLiteral("保存数据失败"));
        finish();
        ui::showMessage(db::failureMessage(QStringLiteral("保存数据失败"), cause), this);
    }
}

void TfrmDownloadData::finish()
{
    // The button is enabled again only after the reader has ended and the port is closed, so a new
    // start finds the port free.
    tmrParse->stop();
    active_ = false;
    stopReader();
    if (port_)
        port_->close();
    btnStart->setEnabled(true);
    writeLog();
}

void TfrmDownloadData::writeLog()
{
    // finish calls this after success, timeout and failed saves alike, so the raw lines of a
    // failed download are logged too; with nothing received no file is made.
    if (lines_.empty())
        return;
    QDir folder(dmDatabase->ProgramFolder());
    if (!folder.mkpath(QStringLiteral("SGLog")))
        return;
    const QString file =
        folder.filePath(QStringLiteral("SGLog/Log%1.log").arg(Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"))));
    QByteArray text;
    QFile f(file);
    // The name is exact to the second, so two downloads ending in the same second share a file.
    // The earlier text is kept in front, with a line break added if it lacks one.
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
        text = f.readAll();
        f.close();
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += "\r\n";
    }
    for (const QByteArray& line : lines_)
        text += line + "\r\n";
    // The lines are dropped only once the whole text is written; after a failed write they stay in
    // memory until the next start clears them.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size())
        lines_.clear();
}

} // namespace counter
