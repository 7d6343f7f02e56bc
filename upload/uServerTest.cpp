#include "upload/uServerTest.h"

#include "counter/core/uCentreConnection.h"
#include "platform/db/Connection.h"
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
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrine {

TfrmServerTest::TfrmServerTest(TdmDatabase& dm, QString autostartDir, QWidget* parent)
    : QDialog(parent), dm_(dm), autostartDir_(std::move(autostartDir))
{
    setWindowTitle(QStringLiteral("服务器连接配置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* group = new QGroupBox(QStringLiteral("中心服务器"), this);
    auto* form = new QFormLayout(group);
    edtServer2 = new QLineEdit;
    edtUser2 = new QLineEdit;
    edtPsw2 = new QLineEdit;
    edtPsw2->setEchoMode(QLineEdit::Password);
    edtDatabase2 = new QLineEdit;
    edtMinute = new QLineEdit;
    form->addRow(QStringLiteral("服务器"), edtServer2);
    form->addRow(QStringLiteral("用户名"), edtUser2);
    form->addRow(QStringLiteral("密码"), edtPsw2);
    form->addRow(QStringLiteral("数据库名"), edtDatabase2);
    auto* minutes = new QHBoxLayout;
    minutes->addWidget(edtMinute);
    minutes->addWidget(new QLabel(QStringLiteral("分钟")));
    form->addRow(QStringLiteral("自动上传周期"), minutes);
    chkAutostart = new QCheckBox(QStringLiteral("开机自动运行"), this);

    BitBtn1 = new QPushButton(QStringLiteral("测试连接"), this);
    BitBtn2 = new QPushButton(QStringLiteral("保存设置"), this);
    BitBtn3 = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addWidget(chkAutostart);
    outer->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmServerTest::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmServerTest::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void TfrmServerTest::FormShow()
{
    TConfig config(dm_.ProgramFolder());
    TConfigRec rec;
    config.ReadConfig(rec);
    edtServer2->setText(rec.CenterDataSource);
    edtUser2->setText(rec.CenterUserID);
    edtPsw2->clear();
    edtPsw2->setPlaceholderText(rec.CenterPassword.isEmpty() ? QString() : QStringLiteral("(不变)"));
    edtDatabase2->setText(rec.CenterDatabaseName);
    edtMinute->setText(QString::number(config.ReadInterval()));
    chkAutostart->setChecked(TAutostart(autostartDir_).IsOn());
}

QString TfrmServerTest::password() const
{
    if (!edtPsw2->text().isEmpty())
        return edtPsw2->text();
    TConfigRec rec;
    TConfig(dm_.ProgramFolder()).ReadConfig(rec);
    return rec.CenterPassword;
}

bool TfrmServerTest::typedConnects(QString& error)
{
    db::Connection probe; // the dialog's own: a cycle's centre connection is left alone
    const QString psw = password();
    error = centre::Open(probe, dm_.CentreSettings(edtServer2->text().trimmed(), edtUser2->text().trimmed(), psw,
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
    const int minutes = edtMinute->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::showMessage(QStringLiteral("上传周期输入错误"), this);
        return;
    }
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
    if (!config.WriteConfig(rec) || !config.WriteInterval(minutes)) {
        ui::showMessage(QStringLiteral("设置保存失败：%1").arg(config.FileName()), this);
        return;
    }
    const TAutostart autostart(autostartDir_);
    if (chkAutostart->isChecked() != autostart.IsOn())
        autostart.SetOn(chkAutostart->isChecked(), QCoreApplication::applicationFilePath(), dm_.ProgramFolder());
    accept();
}

} // namespace ostrine
