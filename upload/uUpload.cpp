/*
 * Runs the shop's exchange with the centre from one window, over the two connections and the shop
 * number held in dm_. A timed cycle enters at Timer1Timer, passes through UploadAll,
 * DownloadBlacklist and ApplyUnblacklist, and leaves by endCycle. The manual way in is
 * sbOtherClick, which leads to DownloadBaseData or UploadAll. Since pump() lets clicks and timer
 * ticks in while a run is working, busy_ (1 for a cycle, 2 for a manual run) keeps runs apart, and
 * a wish to close or to open the settings waits in a flag until the run is over.
 */
#include "upload/uUpload.h"

#include "exchange/uDownloadRun.h"
#include "exchange/uDownloadTable.h"
#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardHanged1.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "upload/uDatabase.h"
#include "upload/uOtherDataProc.h"
#include "upload/uRunLog.h"
#include "upload/uServerTest.h"
#include "upload/uSysConfig.h"
#include "upload/uSystCst_CardType.h"
#include "upload/uSystGroupRight.h"
#include "upload/uSystSys_Employee.h"
#include "upload/uSystUnHanged.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace ostrine {

namespace {

// Handles the waiting events on the spot, so slots of this window can run inside the caller's
// loop. Code that calls it must have busy_ set and must expect the flags to change across the
// call.
void pump() { QApplication::processEvents(); }

// While an unattended cycle runs, a message box would wait for a click and
// the cycle with it: what a table class would show goes into the log.
class LogDialogs final : public ui::DialogSeam {
public:
    // previous_ is taken before this object installs itself, so the destructor can put back the
    // dialogs that were in use.
    explicit LogDialogs(TfrmUpload& w) : w_(w), previous_(&ui::dialogs()) { ui::installDialogs(this); }
    ~LogDialogs() override { ui::installDialogs(previous_); }
    LogDialogs(const LogDialogs&) = delete;
    LogDialogs& operator=(const LogDialogs&) = delete;

    ui::Answer message(QWidget*, const QString& caption, const QString& text, ui::Buttons buttons, ui::Icon) override
    {
        w_.AddLog(caption + QStringLiteral(": ") + text, false);
        // Ok and OkCancel boxes are answered Ok, any other set of buttons No. A YesNo question,
        // for example, gets No, so nothing is agreed to while nobody is there.
        return buttons != ui::Buttons::Ok && buttons != ui::Buttons::OkCancel ? ui::Answer::No : ui::Answer::Ok;
    }
    // 0 is QDialog::Rejected: a form asked for during a cycle counts as cancelled, just as the
    // empty file names below mean that no file was chosen.
    int execModal(QDialog&) override { return 0; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

private:
    TfrmUpload& w_;
    ui::DialogSeam* previous_;
};

// One object serves both the upload and the download runs, so their steps look alike in the log
// and on the bars. pb1 follows the rows of the current table and pb2 the steps of the whole run.
struct LogProgress : exchange::UploadObserver, exchange::DownloadObserver {
    TfrmUpload& w;
    int rows = 0; // of the table in hand
    int done = 0; // rows of the table in hand that went through
    QString table;
    explicit LogProgress(TfrmUpload& window) : w(window) {}

    void StepStarted(int, const QString& caption) override
    {
        table = caption;
        // The caption loses its dots for the closing line: 下载黑名单... with 12 rows done ends as
        // 下载黑名单：12 条.
        table.remove(QStringLiteral("..."));
        done = 0;
        w.AddLog(caption);
        // A range of 0 to 0 makes the bar show a busy animation until RowsLoaded knows the count.
        w.pb1->setRange(0, 0);
        pump();
    }
    void RowsLoaded(int count) override
    {
        // A table without rows shows an empty bar, never a busy one: an idle
        // window must not look at work between cycles.
        rows = count;
        w.pb1->setRange(0, std::max(count, 1));
        w.pb1->setValue(0);
        pump();
    }
    void RowSending() override { pump(); }
    void RowDone() override
    {
        ++done;
        w.pb1->setValue(w.pb1->value() + 1);
        pump();
    }
    // Trouble with a row or a step is logged as bare text and leaves done alone, so the count in
    // StepEnded covers just the rows that went through.
    void RowFailed(const QString& text) override { w.AddLog(text, false); }
    void RowRefused(const QString& text) override { w.AddLog(text, false); }
    void RowNotSent(const QString& text) override { w.AddLog(text, false); }
    void StepFailed(const QString& text) override { w.AddLog(text, false); }
    void StepEnded(int) override
    {
        if (rows > 0)
            w.AddLog(QStringLiteral("%1：%2 条").arg(table).arg(done));
        // If RowsLoaded was not called, the maximum is still 0 and the bar would go on looking
        // busy; raising it to 1 ends that.
        w.pb1->setMaximum(std::max(w.pb1->maximum(), 1));
        w.pb1->setValue(rows > 0 ? w.pb1->maximum() : 0);
        // The minimum keeps pb2 inside its range when more steps end than the range allows for, as
        // with the blacklist download that follows a finished upload.
        w.pb2->setValue(std::min(w.pb2->maximum(), w.pb2->value() + 1));
    }
};

QToolButton* flatButton(const QString& text, QStyle::StandardPixmap icon, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(96);
    return b;
}

} // namespace

// The log is created in the initializer list because AddLog needs it, and AddLog can already be
// called from the constructor body when the local database does not open. Memo1 has to exist by
// then too, so the widgets are built before the database is touched.
TfrmUpload::TfrmUpload(TdmDatabase& dm, QString autostartDir, QWidget* parent)
    : QMainWindow(parent), dm_(dm), autostartDir_(std::move(autostartDir)),
      log_(std::make_unique<TRunLog>(dm.ProgramFolder()))
{
    setWindowTitle(QStringLiteral("洗衣管理系统"));
    auto* central = new QWidget(this);
    auto* header = new QLabel(QStringLiteral("数据上传下载"), central);
    header->setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                         "stop:0 rgb(0,128,0), stop:1 rgb(255,255,225)); "
                                         "font-family: '宋体', 'SimSun', serif; font-size: 29px; "
                                         "font-style: italic; padding: 8px; }"));
    Memo1 = new QPlainTextEdit(central);
    Memo1->setReadOnly(true);
    sbSet = flatButton(QStringLiteral("设置[&O]"), QStyle::SP_FileDialogDetailedView, central);
    sbStart = flatButton(QStringLiteral("开始[&B]"), QStyle::SP_MediaPlay, central);
    sbOther = flatButton(QStringLiteral("其它[&A]"), QStyle::SP_BrowserReload, central);
    sbStop = flatButton(QStringLiteral("停止[&S]"), QStyle::SP_MediaStop, central);
    sbClose = flatButton(QStringLiteral("关闭[&C]"), QStyle::SP_DialogCloseButton, central);
    sbStart->setCheckable(true);
    sbStop->setCheckable(true);
    pb1 = new QProgressBar(central);
    pb2 = new QProgressBar(central);
    for (QProgressBar* p : {pb1, pb2}) {
        // 0 to 1 with value 0 is an empty bar at rest; 0 to 0 would be animated.
        p->setRange(0, 1);
        p->setValue(0);
    }

    auto* buttons = new QVBoxLayout;
    for (QToolButton* b : {sbSet, sbStart, sbOther, sbStop, sbClose})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(Memo1, 1);
    middle->addLayout(buttons);
    auto* outer = new QVBoxLayout(central);
    outer->addWidget(header);
    outer->addLayout(middle, 1);
    outer->addWidget(pb1);
    outer->addWidget(pb2);
    setCentralWidget(central);

    StatusPanel0 = new QLabel(this);
    StatusPanel0->setMinimumWidth(200);
    statusBar()->addWidget(StatusPanel0);
    for (int width : {100, 50}) {
        auto* panel = new QLabel(this);
        panel->setMinimumWidth(width);
        statusBar()->addWidget(panel);
    }
    resize(620, 440);

    Timer1 = new QTimer(this);
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(QStringLiteral("显示窗口"), this, &TfrmUpload::NShowFormClick);
    PopupMenu->addAction(QStringLiteral("退出"), this, &TfrmUpload::NCloseClick);
    TrayIcon = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveNetIcon), this);
    TrayIcon->setToolTip(QStringLiteral("数据上传"));
    TrayIcon->setContextMenu(PopupMenu);

    connect(Timer1, &QTimer::timeout, this, &TfrmUpload::Timer1Timer);
    connect(sbSet, &QToolButton::clicked, this, &TfrmUpload::sbSetClick);
    connect(sbStart, &QToolButton::clicked, this, &TfrmUpload::sbStartClick);
    connect(sbOther, &QToolButton::clicked, this, &TfrmUpload::sbOtherClick);
    connect(sbStop, &QToolButton::clicked, this, &TfrmUpload::sbStopClick);
    connect(sbClose, &QToolButton::clicked, this, &TfrmUpload::sbCloseClick);
    // A plain click and a double click both bring the window back. Other reasons, such as the one
    // for the context menu, are left to the tray icon.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
            NShowFormClick();
    });

    // The settings are read before anything that may stop the start: a
    // centre password written into config.ini by hand is stored protected
    // at this first read.
    applyInterval();
    if (QString why; !OpenLocalDatabase(&why))
        ui::showMessage(why, this);
    LoadUploadSettings();
}

// Defined here, where TRunLog is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it.
TfrmUpload::~TfrmUpload() = default;

void TfrmUpload::AddLog(const QString& text, bool withTime)
{
    const QString line =
        withTime ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + text : text;
    // The box shows the time when asked to, while the log file gets the bare text either way.
    Memo1->appendPlainText(line);
    log_->Write(text);
}

bool TfrmUpload::OpenLocalDatabase(QString* why)
{
    QString error;
    if (dm_.OpenLocal(error))
        return true;
    AddLog(error, false);
    if (why)
        *why = error;
    return false;
}

bool TfrmUpload::OpenCenterDatabase()
{
    QString error;
    if (dm_.OpenCenter(error))
        return true;
    // The box gets the short notice alone; the reason for the failure goes to the log file.
    AddLog(QStringLiteral("连接失败"), false);
    log_->Write(error);
    return false;
}

void TfrmUpload::applyInterval()
{
    const qint64 minutes = TConfig(dm_.ProgramFolder()).ReadInterval();
    // Stopped first, so that an interval of zero or less leaves no earlier timing running.
    Timer1->stop();
    if (minutes <= 0)
        return; // no timed cycles: only Start and the manual run start one
    // Minutes become milliseconds in 64 bits and are then capped to what the timer's int can hold.
    // 5 minutes give 300000; 35791 minutes still fit, and from 35792 on the cap INT_MAX applies, a
    // little under 25 days.
    Timer1->setInterval(static_cast<int>(std::min<qint64>(minutes * 60000, INT_MAX)));
    // Before Start is pressed the timer just receives its interval, as in the constructor, where
    // started_ is still false.
    if (started_)
        Timer1->start();
}

void TfrmUpload::LoadUploadSettings()
{
    applyInterval();
    // Cleared before reading, so a closed database or a failed read leaves an empty number.
    // Timer1Timer and DownloadBaseData take an empty number as a reason not to run, rather than
    // working under an old one.
    dm_.ShopNo.clear();
    if (dm_.adoCnn.isOpen()) {
        try {
            dm_.ShopNo = dm_.LoadShopNo();
        } catch (const db::Error& e) {
            AddLog(e.text(), false);
        }
    }
    StatusPanel0->setText(QStringLiteral("店号:") + dm_.ShopNo);
}

void TfrmUpload::setStarted(bool on)
{
    started_ = on;
    // Both buttons are checkable and a click toggles them by itself, so their state is set again
    // from started_ each time.
    sbStart->setChecked(on);
    sbStop->setChecked(!on);
}

void TfrmUpload::sbStartClick()
{
    // started_ has to be set first: applyInterval starts the timer and Timer1Timer runs a cycle
    // just when it is true. The direct call gives the first cycle at once instead of after a full
    // interval.
    setStarted(true);
    applyInterval();
    Timer1Timer();
}

void TfrmUpload::sbStopClick()
{
    // The timer keeps ticking, but Timer1Timer returns at once while started_ is false. A cycle
    // already under way is not cut short.
    setStarted(false);
    sbStop->setChecked(true);
}

void TfrmUpload::Timer1Timer()
{
    // A tick or a Start click can arrive from pump() in the middle of a run. busy_ == 1 turns it
    // away during a cycle, and the disabled sbStart does so during a manual run.
    if (!started_ || !sbStart->isEnabled() || !sbOther->isEnabled() || busy_ == 1)
        return;
    busy_ = 1;
    sbOther->setEnabled(false);
    // Lives until the end of this method, so message boxes are diverted for the whole cycle,
    // endCycle included.
    LogDialogs quiet(*this);
    log_->Write(QStringLiteral("开始上传"));
    try {
        if (OpenLocalDatabase()) {
            // The number can still be missing if the local database did not open at the start; now
            // that it is open, the settings are read again.
            if (dm_.ShopNo.isEmpty())
                LoadUploadSettings();
            if (dm_.ShopNo.isEmpty()) {
                AddLog(QStringLiteral("店号为空，不能上传"), false);
            } else if (OpenCenterDatabase()) {
                // Cleared once both databases are open, so the messages of cycles that failed to
                // connect stay readable in the box.
                Memo1->clear();
                // A stopped upload skips the blacklist work. ApplyUnblacklist comes after
                // DownloadBlacklist because it compares with the local blacklist, which should be
                // the new one by then.
                if (UploadAll(UploadMode)) {
                    AddLog(QStringLiteral("下载黑名单..."));
                    pump();
                    DownloadBlacklist();
                    ApplyUnblacklist();
                }
            }
        }
    } catch (const db::Error& e) {
        AddLog(e.text(), false);
    } catch (const std::exception& e) {
        AddLog(QString::fromLocal8Bit(e.what()), false);
    }
    // Reached after success and after the errors caught above alike, so busy_ and sbOther do not
    // stay locked.
    endCycle();
}

void TfrmUpload::endCycle()
{
    dm_.adoCenter.close();
    sbOther->setEnabled(true);
    busy_ = 0;
    log_->Write(QStringLiteral("本次完毕"));
    if (closeAsked_)
        QTimer::singleShot(0, this, &QWidget::close);
    else
        openAskedSettings();
}

void TfrmUpload::openAskedSettings()
{
    if (settingsAsked_) {
        settingsAsked_ = false;
        // Deferred for the same reason: by then the LogDialogs object of the cycle is gone, whose
        // execModal answers 0 without showing a form.
        QTimer::singleShot(0, this, &TfrmUpload::sbSetClick);
    }
}

bool TfrmUpload::UploadAll(const exchange::UploadChoice& choice)
{
    // StepEnded moves this bar one step at a time; the line at the end fills it whatever the
    // number of steps was.
    pb2->setRange(0, 17);
    pb2->setValue(0);
    LogProgress progress(*this);
    exchange::TUploadRun run(dm_.adoCnn, dm_.adoCenter, dm_.ShopNo);
    const exchange::UploadResult r = run.Run(choice, progress, false);
    // Refused rows are told before the stop is looked at, so they reach the log even if the run
    // ended early.
    if (const QString refused = exchange::TUploadRun::RefusalSummary(r); !refused.isEmpty())
        AddLog(refused);
    if (r.stopped) {
        AddLog(r.stopText, false);
        return false;
    }
    AddLog(exchange::TUploadRun::DoneCaption());
    pb2->setValue(pb2->maximum());
    return true;
}

bool TfrmUpload::DownloadBlacklist()
{
    LogProgress progress(*this);
    exchange::TDownloadRun run(dm_.adoCnn, dm_.adoCenter, dm_.ShopNo);
    return run.DownloadBlacklist(progress, true);
}

// Makes the cards listed in the centre's tUnHanged valid again in the shop. Records are read from
// the centre before the local transaction opens, so a failed read leaves the shop's data
// untouched.
bool TfrmUpload::ApplyUnblacklist()
{
    TtUnHanged unhanged(dm_.adoCenter);
    unhanged.LoadRecords(); // an error here ends the cycle
    pb1->setRange(0, std::max(static_cast<int>(unhanged.Records.size()), 1));
    pb1->setValue(0);
    exchange::TtCst_CardHanged hanged(dm_.adoCnn);
    exchange::TtCst_Card cards(dm_.adoCnn);
    db::Transaction tx(dm_.adoCnn);
    try {
        for (const auto& r : unhanged.Records) {
            // A card that is on the local blacklist is passed over and stays as it is. For the
            // others SetValid must succeed: one failure throws past the commit, so the cards are
            // restored together or this method returns false.
            if (!hanged.RecordExists({r->sCardNo}) && !cards.SetValid(r->sCardNo, 1))
                throw db::Error(QStringLiteral("恢复卡状态失败"));
            pb1->setValue(pb1->value() + 1);
            pump();
        }
        if (tx.commit())
            return true;
        AddLog(QStringLiteral("本地数据库提交失败"), false);
    } catch (const db::Error& e) {
        AddLog(e.text(), false);
    }
    return false;
}

bool TfrmUpload::DownloadOperators()
{
    TtSys_Employee employees(dm_.adoCenter);
    // The condition starts with a space because LoadRecords appends it to its query text.
    employees.LoadRecords(db::Where(QStringLiteral(" where sShopNo=:sShopNo"), {{"sShopNo", dm_.ShopNo}}));
    // Has to stand after the load and before the inserts: InsertRecord writes over this same
    // pointer, which until now led to the centre.
    employees.Connection = &dm_.adoCnn;
    // An empty answer would otherwise run the delete below with nothing to put in its place, and
    // the shop would be left without operators.
    if (employees.Records.empty()) {
        AddLog(QStringLiteral("中心没有本店的操作员，本地操作员保留"), false);
        return false;
    }
    pb1->setRange(0, static_cast<int>(employees.Records.size()));
    pb1->setValue(0);
    // The delete and the inserts share one transaction, so a failing insert leaves by the catch
    // without committing the emptied table.
    db::Transaction tx(dm_.adoCnn);
    try {
        dm_.adoCnn.exec(QStringLiteral("delete from tSys_Operator"));
        for (const auto& r : employees.Records) {
            if (!employees.InsertRecord(*r))
                throw db::Error(QStringLiteral("下载操作员信息失败"));
            pb1->setValue(pb1->value() + 1);
        }
        if (tx.commit())
            return true;
        AddLog(QStringLiteral("下载操作员信息失败"), false);
    } catch (const db::Error& e) {
        AddLog(e.text(), false);
    }
    return false;
}

bool TfrmUpload::DownloadGroupRights()
{
    // Same course as DownloadOperators: read at the centre, turn the connection to the shop, keep
    // the local rows if nothing came, replace them under one commit. Here the load has no shop
    // condition.
    TtGroupRight rights(dm_.adoCenter);
    rights.LoadRecords();
    rights.Connection = &dm_.adoCnn;
    if (rights.Records.empty()) {
        AddLog(QStringLiteral("中心没有用户权限组，本地权限保留"), false);
        return false;
    }
    pb1->setRange(0, static_cast<int>(rights.Records.size()));
    pb1->setValue(0);
    db::Transaction tx(dm_.adoCnn);
    try {
        dm_.adoCnn.exec(QStringLiteral("delete from tGroupRight"));
        for (const auto& r : rights.Records) {
            if (!rights.InsertRecord(*r))
                throw db::Error(QStringLiteral("下载用户权限组失败"));
            pb1->setValue(pb1->value() + 1);
        }
        if (tx.commit())
            return true;
        AddLog(QStringLiteral("下载用户权限组失败"), false);
    } catch (const db::Error& e) {
        AddLog(e.text(), false);
    }
    return false;
}

bool TfrmUpload::DownloadBaseData()
{
    Memo1->clear();
    if (dm_.ShopNo.isEmpty()) {
        AddLog(QStringLiteral("店号为空，不能下载基础资料"), false);
        return false;
    }
    pb2->setRange(0, 14);
    pb2->setValue(0);
    LogProgress progress(*this);
    exchange::DownloadOptions options;
    options.replace = true;
    options.replaceBlacklist = true;
    // The run does not name the card type class itself; this function hands it TtCst_CardType of
    // this program and passes on the replace choice and the observer.
    options.cardTypes = [](db::Connection& shop, db::Connection& centre, bool replace, exchange::DownloadObserver& o) {
        return exchange::DownloadTable<TtCst_CardType>(shop, centre, replace, o, QStringLiteral("下载卡类型失败"));
    };
    exchange::TDownloadRun run(dm_.adoCnn, dm_.adoCenter, dm_.ShopNo);
    const exchange::DownloadResult r = run.Run(progress, options);
    if (r.stopped) {
        AddLog(r.stopText, false);
        return false;
    }
    AddLog(QStringLiteral("下载用户信息..."));
    pump();
    // Both results are taken before they are combined, so a failure with the operators does not
    // skip the group rights.
    const bool operators = DownloadOperators();
    const bool rights = DownloadGroupRights();
    pb2->setValue(pb2->maximum());
    AddLog(exchange::TDownloadRun::DoneCaption());
    // True needs every part: no failed step in the run, and both tables replaced. The closing
    // caption above is logged in either case.
    return r.failedSteps == 0 && operators && rights;
}

void TfrmUpload::sbSetClick()
{
    // A click let in by pump() must not open the form in the middle of a run; the wish is noted
    // and openAskedSettings carries it out later.
    if (busy_) {
        settingsAsked_ = true;
        AddLog(QStringLiteral("本次完毕后打开设置"));
        return;
    }
    TfrmServerTest form(dm_, autostartDir_, this);
    if (ui::execModal(form) != QDialog::Accepted)
        return;
    // Without a local connection there is no shop number to read, so just the interval is taken
    // over and ShopNo stays as it was.
    if (!busy_ && dm_.adoCnn.isOpen())
        LoadUploadSettings();
    else
        applyInterval();
}

void TfrmUpload::sbOtherClick()
{
    if (busy_)
        return;
    sbStart->setEnabled(false);
    sbOther->setEnabled(false);
    // Set before the form opens, because timer ticks still arrive while it is on the screen and
    // must not start a cycle.
    busy_ = 2;
    TfrmOtherDataProc form(this);
    QString error;
    if (ui::execModal(form) == QDialog::Accepted) {
        try {
            if (!dm_.adoCnn.isOpen() && !OpenLocalDatabase()) {
                // told in the log
            } else if (OpenCenterDatabase()) {
                if (form.Action == 1) {
                    DownloadBaseData();
                } else if (form.Action == 2) {
                    exchange::UploadChoice choice;
                    if (form.rb2->isChecked())
                        choice.mode = exchange::UploadMode::All;
                    else if (form.rb3->isChecked())
                        choice = {exchange::UploadMode::Range, form.dtpStart->date(), form.dtpEnd->date()};
                    // A date range is for this run; the other modes stay for later uploads.
                    if (choice.mode != exchange::UploadMode::Range)
                        UploadMode = choice;
                    // UploadMode was stored before this call, so a choice of all rows also holds
                    // for the timed cycles that follow, even if this upload stops early.
                    UploadAll(choice);
                }
            }
        } catch (const db::Error& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
    }
    // Everything is released before the error is shown or the window closed: closeEvent refuses
    // while busy_ is set, and Timer1Timer refuses while either button is disabled.
    dm_.adoCenter.close();
    sbStart->setEnabled(true);
    sbOther->setEnabled(true);
    busy_ = 0;
    if (!error.isEmpty()) {
        AddLog(error, false);
        ui::showMessage(error, this);
    }
    if (closeAsked_) {
        close();
        return;
    }
    openAskedSettings();
    // Runs after a cancelled form too, so leaving this method without a close request puts the
    // window into the started state and begins a cycle.
    sbStartClick();
}

void TfrmUpload::sbCloseClick() { close(); }

void TfrmUpload::closeEvent(QCloseEvent* e)
{
    // The refused close is repeated by endCycle or sbOtherClick once busy_ is 0.
    if (busy_) {
        closeAsked_ = true; // the run in hand ends first
        e->ignore();
        return;
    }
    TrayIcon->hide();
    e->accept();
    // Said outright, so the end of the program does not hang on Qt's rule about the last visible
    // window.
    QApplication::quit();
}

void TfrmUpload::NShowFormClick()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmUpload::NCloseClick()
{
    if (ui::messageBox(QStringLiteral("数据上传下载"), QStringLiteral("请确认是否退出!"), ui::Buttons::YesNo,
                       ui::Icon::Information, this) == ui::Answer::Yes)
        close();
}

void TfrmUpload::AppMinimize()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // without a tray the window stays in the task bar, where it can be found
    TrayIcon->show();
    // Hidden from the event loop, after the state change that led here has been fully handled.
    QTimer::singleShot(0, this, &QWidget::hide);
}

void TfrmUpload::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // The event also comes on restoring and maximizing, hence the second test.
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        AppMinimize();
}

} // namespace ostrine
