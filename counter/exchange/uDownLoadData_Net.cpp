/*
 * Drives the upload and download runs from a window and shows their progress. A run executes
 * inside the click handler on the window's own thread, and its callbacks process pending events so
 * that the window repaints. Clicks can therefore arrive in the middle of a run, which is why
 * running_ guards the handlers that start a run or close the window. A run needs a successful
 * connect first; checkRun tests this again before either direction starts.
 */
#include "counter/exchange/uDownLoadData_Net.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "counter/exchange/uServerTest.h"
#include "exchange/uDownloadRun.h"
#include "exchange/uUploadRun.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Keeps the window painted during a run, but also delivers user input, so handlers can be entered
// while Run is still on the stack.
void pump() { QApplication::processEvents(); }

// Both runs show their progress the same way.
struct FormProgress : exchange::UploadObserver, exchange::DownloadObserver {
    // Refers to the form's widgets directly, so the form has to outlive the run.
    TfrmDownLoadData_Net& f;
    int rows = 0; // of the table in hand
    explicit FormProgress(TfrmDownLoadData_Net& form) : f(form) {}

    // A range of 0 to 0 makes QProgressBar show its busy state, which lasts until the row count is
    // known.
    void started(const QString& caption)
    {
        f.lbInfo2->setText(caption);
        f.pb1->setRange(0, 0);
        f.pb1->setValue(0);
        pump();
    }
    void loaded(int count)
    {
        // A table without rows shows an empty bar, never a busy one: the
        // bar must not look at work when the run is over.
        rows = count;
        f.pb1->setRange(0, std::max(count, 1));
        f.pb1->setValue(0);
        pump();
    }
    void done()
    {
        f.pb1->setValue(f.pb1->value() + 1);
        pump();
    }
    void failed(const QString& text)
    {
        f.lbInfo->setText(text);
        pump();
    }
    // Raising the maximum to at least 1 ends the busy state even if the step ended before its rows
    // were counted. A table of 5 rows ends at 5 of 5, and one of 0 rows stays at 0 of 1. The step
    // bar then moves on by one.
    void ended()
    {
        f.pb1->setMaximum(std::max(f.pb1->maximum(), 1));
        f.pb1->setValue(rows > 0 ? f.pb1->maximum() : 0);
        f.pb2->setValue(f.pb2->value() + 1);
    }

    void StepStarted(int, const QString& caption) override { started(caption); }
    void RowsLoaded(int count) override { loaded(count); }
    void RowSending() override { pump(); }
    void RowDone() override { done(); }
    void RowFailed(const QString& text) override { failed(text); }
    void RowRefused(const QString& text) override { failed(text); }
    void RowNotSent(const QString& text) override { failed(text); }
    void StepFailed(const QString& text) override { failed(text); }
    void StepEnded(int) override { ended(); }
};

// True when both connections reach the same database: a "centre" that is
// the shop itself.
bool sameDatabase(const db::Connection& a, const db::Connection& b)
{
    // A SQLite database is identified by its file alone. For other engines host, port, database
    // and search path must all match, so two schemas on one server count as different. Names are
    // compared as text: two spellings of the same host are taken as two databases.
    const db::ConnectionSettings &x = a.settings(), &y = b.settings();
    if (x.engine != y.engine)
        return false;
    if (x.engine == db::Engine::SQLite)
        return x.file == y.file;
    return x.host == y.host && x.port == y.port && x.database == y.database && x.searchPath == y.searchPath;
}

} // namespace

TfrmDownLoadData_Net::TfrmDownLoadData_Net(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setWindowTitle(QStringLiteral("数据上传上载"));
    pb1 = new QProgressBar(this);
    pb2 = new QProgressBar(this);
    pb1->setValue(0);
    pb2->setValue(0);
    lbInfo2 = new QLabel(this);
    lbInfo = new QLabel(this);
    lbInfo->setWordWrap(true);

    auto* choice = new QGroupBox(this);
    rb1 = new QRadioButton(QStringLiteral("上传未上传的数据"), choice);
    rb2 = new QRadioButton(QStringLiteral("重新上传所有数据"), choice);
    rb3 = new QRadioButton(QStringLiteral("上传指定数据"), choice);
    rb1->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(rb1);
    group->addButton(rb2);
    group->addButton(rb3);
    dtpStart = new QDateEdit(QDate::currentDate(), choice);
    dtpEnd = new QDateEdit(QDate::currentDate(), choice);
    for (QDateEdit* d : {dtpStart, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setEnabled(false); // the range is chosen with "上传指定数据"
    }
    edtYear = new QLineEdit(QStringLiteral("2008"), choice);
    edtMonth = new QLineEdit(QStringLiteral("11"), choice);
    auto* grid = new QGridLayout(choice);
    grid->addWidget(rb1, 0, 0, 1, 3);
    grid->addWidget(rb2, 1, 0, 1, 3);
    grid->addWidget(rb3, 2, 0, 1, 3);
    grid->addWidget(dtpStart, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("至"), choice), 3, 1);
    grid->addWidget(dtpEnd, 3, 2);
    grid->addWidget(edtYear, 4, 0);
    grid->addWidget(edtMonth, 4, 2);

    sbConnect = new QPushButton(QStringLiteral("连接"), this);
    sbUpLoad = new QPushButton(QStringLiteral("上传"), this);
    sbDownLoad = new QPushButton(QStringLiteral("下载"), this);
    suiButton1 = new QPushButton(QStringLiteral("设置"), this);
    sbCancel = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {sbConnect, sbUpLoad, sbDownLoad, suiButton1, sbCancel})
        buttons->addWidget(b);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(choice);
    outer->addWidget(lbInfo2);
    outer->addWidget(pb1);
    outer->addWidget(pb2);
    outer->addWidget(lbInfo);
    outer->addLayout(buttons);
    resize(460, 380);

    // The date boxes follow rb3 in both directions, so they are disabled again as soon as another
    // choice is made.
    connect(rb3, &QRadioButton::toggled, this, [this](bool on) {
        dtpStart->setEnabled(on);
        dtpEnd->setEnabled(on);
    });
    connect(sbConnect, &QPushButton::clicked, this, &TfrmDownLoadData_Net::sbConnectClick);
    connect(sbUpLoad, &QPushButton::clicked, this, &TfrmDownLoadData_Net::sbUpLoadClick);
    connect(sbDownLoad, &QPushButton::clicked, this, &TfrmDownLoadData_Net::sbDownLoadClick);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmDownLoadData_Net::suiButton1Click);
    connect(sbCancel, &QPushButton::clicked, this, &TfrmDownLoadData_Net::reject);
}

TfrmDownLoadData_Net::~TfrmDownLoadData_Net() = default;

// The connection mode is read when the window is shown, not in the constructor. It decides both
// how sbConnectClick connects and whether a download gets a picture file.
void TfrmDownLoadData_Net::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (dmDatabase)
        CenterConnectType = TConfig(dmDatabase->ProgramFolder()).ReadConnectType();
}

void TfrmDownLoadData_Net::reject()
{
    // The run's progress object still writes to this window's widgets, so a close request is
    // dropped, not queued.
    if (running_)
        return; // a run in hand ends first
    TfrmBase::reject();
}

void TfrmDownLoadData_Net::sbConnectClick()
{
    // Cleared before the attempt, so a failed reconnect does not leave an earlier success
    // standing.
    connected_ = false;
    if (dmDatabase && CenterConnectType == 0) {
        TConfigRec rec;
        dmDatabase->Config->ReadAll(rec);
        // Mode 0 goes through the application server at the saved host. A saved port of 0 or less
        // falls back to 211.
        connected_ = dmDatabase->ConnectAppServer(rec.Host, rec.Port > 0 ? rec.Port : 211, true);
    } else if (dmDatabase) {
        connected_ = dmDatabase->ConnectCenterDatabase();
    }
    sbUpLoad->setEnabled(connected_);
    sbDownLoad->setEnabled(connected_);
    if (!connected_) {
        // Only the application server path offers a reason for the refusal; it goes on a second
        // line under the general message. In the other mode the general message stands alone.
        const QString why = dmDatabase && CenterConnectType == 0 ? dmDatabase->CentreRefusal : QString();
        ui::showMessage(QStringLiteral("无法连接到服务器") + (why.isEmpty() ? QString() : u'\n' + why), this);
    }
}

// Both checks report their own failure, so callers just return on null.
db::Connection* TfrmDownLoadData_Net::checkRun()
{
    bool yearOk = false, monthOk = false;
    // Only whether the texts are whole numbers counts here. Blanks around them are allowed, so "
    // 11 " passes, while an empty box fails.
    edtYear->text().trimmed().toInt(&yearOk);
    edtMonth->text().trimmed().toInt(&monthOk);
    if (!yearOk || !monthOk) {
        ui::showMessage(QStringLiteral("月份输入错误"), this);
        return nullptr;
    }
    db::Connection* centre = dmDatabase ? &dmDatabase->CenterConnection() : nullptr;
    // The order of the tests matters: centre is null when dmDatabase is, so the last test never
    // reaches through a null dmDatabase. That last test also turns down a centre that is the
    // shop's own database, where a run would copy the tables onto themselves.
    if (!connected_ || !centre || !centre->isOpen() || sameDatabase(*centre, dmDatabase->adoCnn)) {
        ui::showMessage(QStringLiteral("请选连接服务器"), this);
        return nullptr;
    }
    return centre;
}

// Sets the flag and the buttons together; each run must pair true with false, or the window could
// no longer be closed.
void TfrmDownLoadData_Net::setRunning(bool on)
{
    running_ = on;
    for (QPushButton* b : {sbUpLoad, sbDownLoad, sbConnect, suiButton1, sbCancel})
        b->setEnabled(!on);
}

void TfrmDownLoadData_Net::sbUpLoadClick()
{
    if (running_)
        return;
    db::Connection* centre = checkRun();
    if (!centre)
        return;
    // With rb1 checked neither branch applies and the choice keeps its default. The dates are
    // passed on only for the range mode.
    exchange::UploadChoice choice;
    if (rb2->isChecked())
        choice.mode = exchange::UploadMode::All;
    else if (rb3->isChecked())
        choice = {exchange::UploadMode::Range, dtpStart->date(), dtpEnd->date()};

    setRunning(true);
    // The step bar gets one unit per caption, matching the one unit that FormProgress adds as each
    // step ends.
    const int steps = static_cast<int>(exchange::TUploadRun::Captions().size());
    pb2->setRange(0, steps);
    pb2->setValue(0);
    FormProgress progress(*this);
    exchange::TUploadRun run(dmDatabase->adoCnn, *centre, dmDatabase->ShopNo);
    const exchange::UploadResult r = run.Run(choice, progress);
    // The window is released before any message box opens, and on the stopped path too, so it is
    // usable again however the run ended.
    setRunning(false);
    if (r.stopped) {
        ui::showMessage(r.stopText, this);
        return;
    }
    lbInfo2->setText(exchange::TUploadRun::DoneCaption());
    // The summary of refused rows replaces the latest row error; without refusals that label is
    // left as it is.
    if (const QString refused = exchange::TUploadRun::RefusalSummary(r); !refused.isEmpty())
        lbInfo->setText(refused);
    // Fills the bar at the end of a run that was not stopped, whatever the single steps added.
    pb2->setValue(steps);
}

void TfrmDownLoadData_Net::sbDownLoadClick()
{
    if (running_)
        return;
    db::Connection* centre = checkRun();
    if (!centre)
        return;
    setRunning(true);
    const int steps = static_cast<int>(exchange::TDownloadRun::Captions().size());
    pb2->setRange(0, steps);
    pb2->setValue(0);
    FormProgress progress(*this);
    exchange::DownloadOptions options;
    // The file name is appended without a separator, so ProgramFolder() has to end in one for the
    // file to land in that folder. In other modes the option keeps its default.
    if (CenterConnectType == 0)
        options.firstPictureFile = dmDatabase->ProgramFolder() + QStringLiteral("image2.bmp");
    exchange::TDownloadRun run(dmDatabase->adoCnn, *centre, dmDatabase->ShopNo);
    const exchange::DownloadResult r = run.Run(progress, options);
    setRunning(false);
    if (r.stopped) {
        ui::showMessage(r.stopText, this);
        return;
    }
    pb2->setValue(steps);
    lbInfo2->setText(exchange::TDownloadRun::DoneCaption());
}

void TfrmDownLoadData_Net::suiButton1Click()
{
    if (!dmDatabase)
        return;
    TfrmServerTest form(*dmDatabase, this);
    ui::execModal(form);
}
