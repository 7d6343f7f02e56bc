#include "counter/exchange/uServerTest.h"

#include "counter/core/uCentreConnection.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uSysConfig.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmServerTest::TfrmServerTest(TdmDatabase& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), config_(std::make_unique<TConfig>(dm.ProgramFolder())),
      adoCnn_(std::make_unique<db::Connection>()), SocketConnection1_(std::make_unique<db::Connection>())
{
    setWindowTitle(QStringLiteral("中心连接测试"));
    rb1 = new QRadioButton(QStringLiteral("三层结构"), this);
    rb2 = new QRadioButton(QStringLiteral("直连"), this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(rb1);
    modes->addButton(rb2);

    grpDatabase = new QGroupBox(QStringLiteral("中心数据库"), this);
    auto* dbForm = new QFormLayout(grpDatabase);
    edtServer = new QLineEdit;
    edtUser = new QLineEdit;
    edtPsw = new QLineEdit;
    edtPsw->setEchoMode(QLineEdit::Password);
    edtDatabase = new QLineEdit;
    edtSQLPort = new QLineEdit;
    dbForm->addRow(QStringLiteral("服务器"), edtServer);
    dbForm->addRow(QStringLiteral("用户名"), edtUser);
    dbForm->addRow(QStringLiteral("密码"), edtPsw);
    dbForm->addRow(QStringLiteral("数据库名"), edtDatabase);
    dbForm->addRow(QStringLiteral("端口"), edtSQLPort);

    grpServer = new QGroupBox(QStringLiteral("中心服务器"), this);
    auto* serverForm = new QFormLayout(grpServer);
    edtHost = new QLineEdit;
    edtPort = new QLineEdit;
    edtPos = new QLineEdit;
    edtPos->setReadOnly(true);
    serverForm->addRow(QStringLiteral("服务器IP"), edtHost);
    serverForm->addRow(QStringLiteral("端口"), edtPort);
    serverForm->addRow(QStringLiteral("店号"), edtPos);

    BitBtn1 = new QPushButton(QStringLiteral("测试连接"), this);
    BitBtn2 = new QPushButton(QStringLiteral("保存设置"), this);
    BitBtn3 = new QPushButton(QStringLiteral("关闭"), this);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(rb1);
    modeRow->addWidget(rb2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(modeRow);
    outer->addWidget(grpDatabase);
    outer->addWidget(grpServer);
    outer->addLayout(buttons);

    connect(rb1, &QRadioButton::clicked, this, [this] { showMode(false); });
    connect(rb2, &QRadioButton::clicked, this, [this] { showMode(true); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmServerTest::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmServerTest::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    TConfigRec rec;
    config_->ReadAll(rec);
    edtServer->setText(rec.CenterDataSource);
    edtUser->setText(rec.CenterUserID);
    // The saved password is never shown; an empty box keeps it.
    edtPsw->setPlaceholderText(rec.CenterPassword.isEmpty() ? QString() : QStringLiteral("(不变)"));
    edtDatabase->setText(rec.CenterDatabaseName);
    edtSQLPort->setText(QString::number(rec.SQLPort));
    edtHost->setText(rec.Host);
    edtPort->setText(QString::number(rec.Port));
    edtPos->setText(dm_.ShopNo);
    showMode(rec.ConnectType != 0);
}

TfrmServerTest::~TfrmServerTest() = default;

void TfrmServerTest::showMode(bool direct)
{
    rb1->setChecked(!direct);
    rb2->setChecked(direct);
    grpDatabase->setVisible(direct);
    grpServer->setVisible(!direct);
}

QString TfrmServerTest::typedOrSavedPassword() const
{
    if (!edtPsw->text().isEmpty())
        return edtPsw->text();
    TConfigRec rec;
    config_->ReadAll(rec);
    return rec.CenterPassword;
}

bool TfrmServerTest::readPort(const QLineEdit* box, int& port) const
{
    bool ok = false;
    port = box->text().trimmed().toInt(&ok);
    return ok;
}

void TfrmServerTest::BitBtn1Click()
{
    if (rb2->isChecked()) {
        int port = 0;
        if (!readPort(edtSQLPort, port)) {
            ui::showMessage(QStringLiteral("端口号输入错误"), this);
            return;
        }
        const QString password = typedOrSavedPassword();
        adoCnn_->close();
        const QString error =
            centre::Open(*adoCnn_, centre::DirectSettings(edtServer->text(), edtUser->text(), password,
                                                          edtDatabase->text(), port, *dm_.Install));
        if (!error.isEmpty()) {
            ui::showMessage(QStringLiteral("中心数据库连接失败\n") + error, this);
            return;
        }
        adoCnn_->close();
        ui::showMessage(QStringLiteral("中心数据库连接成功"), this);
        return;
    }
    int port = 0;
    if (!readPort(edtPort, port)) {
        ui::showMessage(QStringLiteral("端口号输入错误"), this);
        return;
    }
    SocketConnection1_->close();
    const QString error =
        centre::Open(*SocketConnection1_, centre::ServerSettings(edtHost->text(), port, *dm_.Install));
    if (!error.isEmpty()) {
        ui::showMessage(QStringLiteral("中心服务器连接失败\n") + error, this);
        return;
    }
    SocketConnection1_->close();
    ui::showMessage(QStringLiteral("中心服务器连接成功"), this);
}

void TfrmServerTest::BitBtn2Click()
{
    TConfigRec rec;
    config_->ReadAll(rec);
    rec.CenterDataSource = edtServer->text();
    rec.CenterUserID = edtUser->text();
    if (!edtPsw->text().isEmpty())
        rec.CenterPassword = edtPsw->text();
    rec.CenterDatabaseName = edtDatabase->text();
    rec.ConnectType = rb1->isChecked() ? 0 : 1;
    int port = 0;
    if (rec.ConnectType == 1) {
        if (!readPort(edtSQLPort, port)) {
            ui::showMessage(QStringLiteral("端口号输入错误"), this);
            return;
        }
        rec.SQLPort = port;
        if (!config_->WriteAll(rec)) {
            ui::showMessage(QStringLiteral("设置保存失败"), this);
            return;
        }
        // Reports "数据库连接失败" itself.
        if (dm_.ConnectCenterDatabase())
            accept();
        return;
    }
    if (!readPort(edtPort, port)) {
        ui::showMessage(QStringLiteral("端口号输入错误"), this);
        return;
    }
    rec.Host = edtHost->text();
    rec.Port = port;
    if (!config_->WriteAll(rec)) {
        ui::showMessage(QStringLiteral("设置保存失败"), this);
        return;
    }
    if (dm_.ConnectAppServer(rec.Host, rec.Port, false))
        accept();
    else
        ui::showMessage(QStringLiteral("服务器连接失败"), this);
}
