/*
 * Lets the user edit the centre connection, the upload period and the start with the session.
 * FormShow fills the fields from config.ini and the autostart entry. BitBtn1Click only tries the
 * typed connection; BitBtn2Click checks the period, tries the connection, then writes config.ini
 * and last the autostart entry. None of the typed values is stored until both checks have passed.
 */
#include "upload/uServerTest.h"

#include "counter/core/uCentreConnection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"
#include "upload/uAutostart.h"
#include "upload/uDatabase.h"
#include "upload/uSysConfig.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ostrine {

TfrmServerTest::TfrmServerTest(TdmDatabase& dm, QString autostartDir, QWidget* parent)
    : TCentreLoginDialog(parent), dm_(dm), autostartDir_(std::move(autostartDir))
{
    setWindowTitle(QStringLiteral("服务器连接配置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* group = new QGroupBox(QStringLiteral("中心服务器"), this);
    auto* form = new QFormLayout(group);
    addLoginRows(form, edtServer2, edtUser2, edtPsw2, edtDatabase2);
    edtMinute = new QLineEdit;
    auto* minutes = new QHBoxLayout;
    minutes->addWidget(edtMinute);
    minutes->addWidget(new QLabel(QStringLiteral("分钟")));
    form->addRow(QStringLiteral("自动上传周期"), minutes);
    chkAutostart = new QCheckBox(QStringLiteral("开机自动运行"), this);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addWidget(chkAutostart);
    addButtons(outer);
    // Comes last because it fills widgets that exist only once the rows above are built.
    FormShow();
}

void TfrmServerTest::FormShow()
{
    TConfig config(dm_.ProgramFolder());
    TConfigRec rec;
    config.ReadConfig(rec);
    showLogin(rec.CenterDataSource, rec.CenterUserID, rec.CenterPassword, rec.CenterDatabaseName);
    edtMinute->setText(QString::number(config.ReadInterval()));
    chkAutostart->setChecked(TAutostart(autostartDir_).IsOn());
}

// Reads the file at each call instead of keeping a copy in the dialog, so the answer is the
// password stored at that moment, or empty when it cannot be unprotected.
QString TfrmServerTest::savedPassword() const
{
    TConfigRec rec;
    TConfig(dm_.ProgramFolder()).ReadConfig(rec);
    return rec.CenterPassword;
}

bool TfrmServerTest::typedConnects(QString& error)
{
    // On a connection of its own: a cycle's centre connection is left alone.
    error = centre::TryOpen(dm_.CentreSettings(edtServer2->text().trimmed(), edtUser2->text().trimmed(), password(),
                                               edtDatabase2->text().trimmed()));
    return error.isEmpty();
}

void TfrmServerTest::BitBtn1Click()
{
    QString error;
    ui::showMessage(typedConnects(error) ? QStringLiteral("中心数据库连接成功")
                                         : db::failureMessage(QStringLiteral("中心数据库连接失败"), error),
                    this);
}

void TfrmServerTest::BitBtn2Click()
{
    bool ok = false;
    // Text such as "abc", "1.5" or an empty field makes ok false, and the dialog stays open for a
    // correction.
    const int minutes = edtMinute->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::showMessage(QStringLiteral("上传周期输入错误"), this);
        return;
    }
    // WriteConfig writes the whole record, so the stored one is read first and only its four
    // centre fields are replaced. Starting from a blank TConfigRec would wipe the other programs'
    // settings.
    TConfig config(dm_.ProgramFolder());
    TConfigRec rec;
    config.ReadConfig(rec);
    rec.CenterDataSource = edtServer2->text().trimmed();
    rec.CenterUserID = edtUser2->text().trimmed();
    rec.CenterPassword = password();
    rec.CenterDatabaseName = edtDatabase2->text().trimmed();
    QString error;
    if (!typedConnects(error)) {
        ui::showMessage(db::failureMessage(QStringLiteral("数据库连接失败"), error), this);
        return;
    }
    // The period is written only after WriteConfig has succeeded, as && stops at the first
    // failure.
    if (!config.WriteConfig(rec) || !config.WriteInterval(minutes)) {
        ui::showMessage(QStringLiteral("设置保存失败：%1").arg(config.FileName()), this);
        return;
    }
    const TAutostart autostart(autostartDir_);
    // The entry is touched only when the box differs from its present state, so saving other
    // settings leaves it alone.
    if (chkAutostart->isChecked() != autostart.IsOn())
        autostart.SetOn(chkAutostart->isChecked(), QCoreApplication::applicationFilePath(), dm_.ProgramFolder());
    accept();
}

} // namespace ostrine
