/*
 * Edits the settings of the centre connection, which has two modes: through an application server
 * (ConnectType 0) or directly to the database (ConnectType 1). The constructor fills the boxes
 * from the saved configuration and shows the group of the saved mode. One button tries the values
 * on screen without storing them; the other stores them and then connects, closing the dialog only
 * when that works.
 */
#include "counter/exchange/uServerTest.h"

#include "counter/core/uCentreConnection.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uSysConfig.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmServerTest::TfrmServerTest(TdmDatabase& dm, QWidget* parent)
    : TCentreLoginDialog(parent), dm_(dm), config_(std::make_unique<TConfig>(dm.ProgramFolder()))
{
    setWindowTitle(QStringLiteral("中心连接测试"));
    rb1 = new QRadioButton(QStringLiteral("三层结构"), this);
    rb2 = new QRadioButton(QStringLiteral("直连"), this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(rb1);
    modes->addButton(rb2);

    grpDatabase = new QGroupBox(QStringLiteral("中心数据库"), this);
    auto* dbForm = new QFormLayout(grpDatabase);
    addLoginRows(dbForm, edtServer, edtUser, edtPsw, edtDatabase);
    edtSQLPort = new QLineEdit;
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

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(rb1);
    modeRow->addWidget(rb2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(modeRow);
    outer->addWidget(grpDatabase);
    outer->addWidget(grpServer);
    addButtons(outer);

    // The clicked signal fires for user clicks but not for setChecked, so showMode can set the
    // buttons without calling itself again.
    connect(rb1, &QRadioButton::clicked, this, [this] { showMode(false); });
    connect(rb2, &QRadioButton::clicked, this, [this] { showMode(true); });

    TConfigRec rec;
    config_->ReadAll(rec);
    showLogin(rec.CenterDataSource, rec.CenterUserID, rec.CenterPassword, rec.CenterDatabaseName);
    edtSQLPort->setText(QString::number(rec.SQLPort));
    edtHost->setText(rec.Host);
    edtPort->setText(QString::number(rec.Port));
    edtPos->setText(dm_.ShopNo);
    // Any saved mode other than 0 counts as direct.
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

// Reads the configuration afresh on each call, so it gives the stored password, not what is typed
// in the box.
QString TfrmServerTest::savedPassword() const
{
    TConfigRec rec;
    config_->ReadAll(rec);
    return rec.CenterPassword;
}

// Returns false when the trimmed text is not a whole number; port is then 0 and must not be used.
bool TfrmServerTest::readPort(const QLineEdit* box, int& port) const
{
    bool ok = false;
    port = box->text().trimmed().toInt(&ok);
    return ok;
}

void TfrmServerTest::BitBtn1Click()
{
    const bool direct = rb2->isChecked();
    int port = 0;
    // Only the port box of the chosen mode is checked, so bad text in the hidden group does not
    // block the test.
    if (!readPort(direct ? edtSQLPort : edtPort, port)) {
        ui::showMessage(QStringLiteral("端口号输入错误"), this);
        return;
    }
    // TryOpen returns an empty text on success, otherwise the reason, which is shown below the
    // failure message.
    const QString error =
        centre::TryOpen(direct ? centre::DirectSettings(edtServer->text(), edtUser->text(), password(),
                                                        edtDatabase->text(), port, *dm_.Install)
                               : centre::ServerSettings(edtHost->text(), port, *dm_.Install));
    const QString what = direct ? QStringLiteral("中心数据库") : QStringLiteral("中心服务器");
    ui::showMessage(error.isEmpty() ? what + QStringLiteral("连接成功") : what + QStringLiteral("连接失败\n") + error,
                    this);
}

void TfrmServerTest::BitBtn2Click()
{
    // Starts from the stored record so that settings this dialog does not show survive WriteAll,
    // which gets the whole record.
    TConfigRec rec;
    config_->ReadAll(rec);
    rec.CenterDataSource = edtServer->text();
    rec.CenterUserID = edtUser->text();
    // An empty password box means "unchanged": the stored password stays, so it cannot be blanked
    // from here.
    if (!edtPsw->text().isEmpty())
        rec.CenterPassword = edtPsw->text();
    rec.CenterDatabaseName = edtDatabase->text();
    rec.ConnectType = rb1->isChecked() ? 0 : 1;
    int port = 0;
    // The database fields above are saved in both modes, but each mode saves only its own port. In
    // direct mode, edits to the host or the server port are therefore dropped. An invalid port
    // returns before anything is written.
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
    // The settings are written before connecting. If the connection then fails, the new values
    // stay stored and the dialog stays open for another try.
    if (!config_->WriteAll(rec)) {
        ui::showMessage(QStringLiteral("设置保存失败"), this);
        return;
    }
    if (dm_.ConnectAppServer(rec.Host, rec.Port, false))
        accept();
    else
        ui::showMessage(QStringLiteral("服务器连接失败"), this);
}
