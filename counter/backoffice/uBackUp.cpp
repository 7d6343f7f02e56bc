#include "counter/backoffice/uBackUp.h"

#include "counter/backoffice/uBackupStore.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uIniKeys.h"
#include "counter/core/uMain.h"
#include "counter/core/uProcessForm.h"
#include "counter/core/uRights.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

bool serverKind() { return ActiveDatabaseType != 0; }

db::ConnectionSettings shopSettings() { return dmDatabase->adoCnn.settings(); }

struct PathFormParts {
    QLineEdit* box;
    QPushButton* browse;
    QPushButton* action;
    QPushButton* close;
};

// The layout both forms share: a caption, the path box, "...", and the
// action and "退出" buttons below.
PathFormParts buildPathForm(QDialog* form, const QString& caption, const char* boxName, const QString& action)
{
    auto* grid = new QGridLayout(form);
    grid->addWidget(new QLabel(caption), 0, 0);
    PathFormParts p{new QLineEdit(form), new QPushButton(QStringLiteral("..."), form), new QPushButton(action, form),
                    new QPushButton(QStringLiteral("退出"), form)};
    p.box->setObjectName(QString::fromLatin1(boxName));
    p.box->setMinimumWidth(360);
    grid->addWidget(p.box, 0, 1);
    p.browse->setObjectName(QStringLiteral("bbBrowse"));
    grid->addWidget(p.browse, 0, 2);
    p.action->setObjectName(QStringLiteral("bbBackup"));
    p.close->setObjectName(QStringLiteral("bbClose"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(p.action);
    row->addWidget(p.close);
    grid->addLayout(row, 1, 0, 1, 3);
    // Enter in the path box runs the form's action (the restore asks first).
    p.action->setDefault(true);
    QObject::connect(p.close, &QPushButton::clicked, form, &QDialog::reject);
    return p;
}

// Esc in the progress window presses its "停止": the window stays until the
// work has ended.
class EscPressesStop final : public QObject {
public:
    EscPressesStop(QWidget* window, QPushButton* stop) : QObject(window), stop_(stop)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (!ui::IsEscPress(e))
            return false;
        if (stop_->isEnabled())
            stop_->click();
        return true;
    }

private:
    QPushButton* stop_;
};

} // namespace

void RunWithProgress(QWidget* parent, const QString& text, const std::function<void()>& work,
                     TWorkProgress* progress, bool mayStop)
{
    TfrmProcessForm form(parent);
    form.setWindowTitle(text);
    form.pb1->setRange(0, 0); // busy until the work tells its length
    form.setWindowModality(Qt::ApplicationModal);
    QPushButton* stop = nullptr;
    if (progress && mayStop) {
        stop = new QPushButton(QStringLiteral("停止"), &form);
        stop->setObjectName(QStringLiteral("btnStop"));
        form.layout()->addWidget(stop);
        form.setFixedSize(320, 120);
        QObject::connect(stop, &QPushButton::clicked, [progress, stop] {
            progress->stopped = true;
            stop->setEnabled(false);
        });
        new EscPressesStop(&form, stop);
    }
    QTimer tick;
    if (progress)
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const int total = progress->total;
            if (total > 0) {
                form.pb1->setRange(0, total);
                form.pb1->setValue(std::min(static_cast<int>(progress->done), total));
            }
        });
    QEventLoop loop;
    QThread* worker = QThread::create(work);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    form.show();
    // The keyboard goes to the progress window (its "停止" where it has one),
    // so Esc and Space reach it at once.
    ui::GiveKeyboard(&form, stop);
    worker->start();
    tick.start(100);
    // Only the stop button takes input; the rest of the program waits.
    loop.exec(stop ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    form.hide();
}

// --- backup --------------------------------------------------------------

QString DefaultBackupFolder(const QString& programFolder)
{
    const QFileInfo shop(QDir(programFolder).absolutePath());
    return QDir::cleanPath(shop.absolutePath() + QLatin1Char('/') + shop.fileName() + QStringLiteral("-backup"));
}

namespace {

// The folder and file name of the path box: a path typed relative to the
// program folder is taken from there; a folder (an existing one, or a path
// ending in a separator) takes the day's backup name.
void splitBackupPath(const QString& typed, QString& folder, QString& name)
{
    const QString path = QDir(dmDatabase->ProgramFolder()).absoluteFilePath(QDir::fromNativeSeparators(typed));
    if (path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir()) {
        folder = QDir::cleanPath(path);
        name = backup::BackupFileName(shopSettings().engine, Clock::today());
        return;
    }
    const QFileInfo f(path);
    folder = f.absolutePath();
    name = f.fileName();
}

} // namespace

TfrmBackUp::TfrmBackUp(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmBackUp"));
    setWindowTitle(titleText.isEmpty() ? QStringLiteral("备份") : titleText);
    const PathFormParts p = buildPathForm(this, QStringLiteral("备份路径"), "edtBackup", QStringLiteral("备份"));
    edtBackup = p.box;
    bbBrowse = p.browse;
    bbBackup = p.action;
    bbClose = p.close;
    connect(bbBrowse, &QPushButton::clicked, this, &TfrmBackUp::bbBrowseClick);
    connect(bbBackup, &QPushButton::clicked, this, &TfrmBackUp::bbBackupClick);

    // The folder of the last good backup, else the default one beside the
    // program folder.
    const QString last = inikeys::readText(dmDatabase->ProgramFolder(), inikeys::BackPath).trimmed();
    const QString folder =
        last.isEmpty() ? DefaultBackupFolder(dmDatabase->ProgramFolder()) : QFileInfo(last).absolutePath();
    edtBackup->setText(QDir(folder).absoluteFilePath(backup::BackupFileName(shopSettings().engine, Clock::today())));
}

void TfrmBackUp::bbBrowseClick()
{
    // A cancelled dialog keeps the path shown; the backup never goes to a
    // place nobody chose.
    QString folder, name;
    splitBackupPath(edtBackup->text().trimmed(), folder, name);
    const QString chosen = ui::dialogs().folderName(this, QStringLiteral("请选取备份路径"), folder).trimmed();
    if (chosen.isEmpty())
        return;
    edtBackup->setText(QDir(chosen).absoluteFilePath(backup::BackupFileName(shopSettings().engine, Clock::today())));
}

void TfrmBackUp::bbBackupClick()
{
    const QString typed = edtBackup->text().trimmed();
    if (typed.isEmpty()) {
        ui::showMessage(QStringLiteral("请输入备份路径"), this);
        edtBackup->setFocus();
        return;
    }
    QString folder, name;
    splitBackupPath(typed, folder, name);
    // The default folder is made without a question; another one the
    // operator is asked about.
    if (!QDir(folder).exists()) {
        const bool asked = folder != DefaultBackupFolder(dmDatabase->ProgramFolder());
        if (asked && ui::messageBox(QStringLiteral("询问"), QStringLiteral("指定的文件路径不存在，要创建该路径吗？"),
                                    ui::Buttons::YesNo, ui::Icon::Warning, this) != ui::Answer::Yes)
            return;
        if (!QDir().mkpath(folder)) {
            ui::showMessage(QStringLiteral("无法创建路径[") + folder + QStringLiteral("],无法复制！"), this);
            return;
        }
    }
    const QString file = QDir(folder).absoluteFilePath(name);
    edtBackup->setText(file);
    const db::ConnectionSettings s = shopSettings();
    backup::Result r;
    RunWithProgress(this, QStringLiteral("正在备份..."), [&] { r = backup::BackupDatabase(s, folder, name); });
    if (!r.ok) {
        ui::showMessage(QStringLiteral("数据库备份失败") + QStringLiteral("\n") + r.error, this);
        return;
    }
    ui::showMessage(QStringLiteral("备份成功"), this);
    inikeys::writeText(dmDatabase->ProgramFolder(), inikeys::BackPath, file);
    accept();
}

// --- restore -------------------------------------------------------------

TfrmRestore::TfrmRestore(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(QStringLiteral("数据恢复"));
    const PathFormParts p = buildPathForm(this, QStringLiteral("请选择数据源"), "edtDataFrom", QStringLiteral("恢复"));
    edtDataFrom = p.box;
    bbBrowse = p.browse;
    bbBackup = p.action;
    bbClose = p.close;
    connect(bbBrowse, &QPushButton::clicked, this, &TfrmRestore::bbBrowseClick);
    connect(bbBackup, &QPushButton::clicked, this, &TfrmRestore::bbBackupClick);
    edtDataFrom->setText(inikeys::readText(dmDatabase->ProgramFolder(), inikeys::BackPath));
}

void TfrmRestore::bbBrowseClick()
{
    const QString chosen = ui::dialogs().openFileName(this, QString(), QFileInfo(edtDataFrom->text()).path(), {});
    if (!chosen.trimmed().isEmpty())
        edtDataFrom->setText(chosen.trimmed());
}

void TfrmRestore::bbBackupClick()
{
    const QString file = edtDataFrom->text().trimmed();
    if (file.isEmpty()) {
        ui::showMessage(QStringLiteral("请选择文件"), this);
        return;
    }
    if (ui::messageBox(QStringLiteral("询问"), QStringLiteral("恢复数据后当前数据库将会被覆盖，您确实要执行恢复操作吗"),
                       ui::Buttons::YesNoDefaultNo, ui::Icon::Warning, this) != ui::Answer::Yes)
        return;
    // The file is checked before anything is touched, and the copy is one
    // transaction: on any failure the current database stays as it was and
    // the program goes on with it.
    const db::ConnectionSettings s = shopSettings();
    backup::Result r;
    const QString keep = QDir(dmDatabase->ProgramFolder()).filePath(backup::RestoreLogName(Clock::today()));
    // A server restore waits a limited time for the other programs and can be
    // stopped from the progress window.
    backup::RestoreOptions options;
    const auto restore = [&] {
        TWorkProgress progress;
        options.stop = &progress.stopped;
        RunWithProgress(
            this, QStringLiteral("正在恢复..."), [&] { r = backup::RestoreDatabase(s, file, keep, options); },
            &progress, true);
        options.stop = nullptr;
    };
    restore();
    // A backup without its proof (an older program's, or copied without it)
    // is the operator's to trust.
    if (r.unverified &&
        ui::messageBox(QStringLiteral("询问"),
                       QStringLiteral("该备份没有校验文件，无法确认它完整无损。\n仍要用它恢复吗？"),
                       ui::Buttons::YesNoDefaultNo, ui::Icon::Warning, this) == ui::Answer::Yes) {
        options.allowUnverified = true;
        restore();
    }
    if (r.unverified)
        return;
    if (!r.ok) {
        ui::showMessage(QStringLiteral("数据恢复失败") + QStringLiteral("\n") + r.error, this);
        return;
    }
    RestoreDone = true;
    ui::showMessage(serverKind() ? QStringLiteral("数据恢复成功,请重新打开软件")
                                 : QStringLiteral("数据恢复成功，请重新打开软件"),
                    this);
    accept();
}

// --- the main window's actions -------------------------------------------

void acBakeUpExecute(QWidget* owner)
{
    if (!serverKind()) {
        OpenFormWithRight<TfrmBackUp>(owner, FunctionNo::Backup, QStringLiteral("数据备份"));
        return;
    }
    bool allowed = false;
    if (!TfrmBase::RunShowingDbError(owner,
                                     [&] { allowed = HasRight(dmDatabase->OperatorRoleID, FunctionNo::Backup); }))
        return;
    if (!allowed) {
        ui::showMessage(QStringLiteral("你没有权限"), owner);
        return;
    }
    TfrmBackUp form(owner, FunctionNo::Backup, QStringLiteral("备份"));
    ui::execModal(form);
}

void acRestoreExecute(QWidget* owner)
{
    bool allowed = false;
    if (!TfrmBase::RunShowingDbError(owner,
                                     [&] { allowed = HasRight(dmDatabase->OperatorRoleID, FunctionNo::Restore); }))
        return;
    if (!allowed) {
        ui::showMessage(QStringLiteral("您没有权限"), owner);
        return;
    }
    {
        TfrmRestore form(owner, FunctionNo::Restore, QStringLiteral("数据恢复"));
        ui::execModal(form);
    }
    // The database under the program has been replaced: the program ends
    // without the exit backup and without asking.
    if (RestoreDone)
        if (auto* main = qobject_cast<QDialog*>(owner))
            main->done(QDialog::Accepted);
}
