/*
 * Runs the dialog that chooses between the local shop file and a PostgreSQL server. The
 * constructor fills the boxes from the stored configuration. Testing and attaching both open the
 * shared connection_ on the maintenance database and then look up the typed name in the server's
 * catalogue; attaching creates the database only when that lookup finds nothing. DatabaseExists
 * and AttachDatabase run their SQL on connection_, so OpenServerConnection must have succeeded
 * before either is called. The configuration is written by the OK button alone.
 */
#include "counter/core/uDatabaseConfig.h"

#include "counter/core/uFirstOperator.h"
#include "counter/core/uSysConfig.h"
#include "platform/db/Connection.h"
#include "platform/secret/Secret.h"
#include "platform/ui/Dialogs.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The database every PostgreSQL server has, used to test the server and the login.
const char* const kMaintenanceDatabase = "postgres";

db::ConnectionSettings serverSettings(const QString& server, const QString& database, const QString& password,
                                      const QString& user)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::PostgreSQL;
    QString host = server.trimmed();
    // A comma works like a colon, so "shop-pc,5433" and "shop-pc:5433" both give host shop-pc and
    // port 5433.
    const qsizetype sep = host.lastIndexOf(QRegularExpression(QStringLiteral("[,:]")));
    if (sep > 0) {
        bool ok = false;
        // Only a positive number counts as a port. With "shop-pc:abc" the whole text stays the
        // host, and the port keeps the value a new ConnectionSettings starts with.
        const int port = host.mid(sep + 1).toInt(&ok);
        if (ok && port > 0) {
            s.port = port;
            host = host.left(sep);
        }
    }
    s.host = host.isEmpty() ? QStringLiteral("localhost") : host;
    s.database = database;
    s.user = user;
    s.password = password;
    return s;
}
} // namespace

TfrmDatabaseConfig::TfrmDatabaseConfig(const QString& programFolder, QWidget* parent)
    : TfrmBase(parent, 0, QStringLiteral("数据库配置")), folder_(programFolder),
      config_(std::make_unique<TConfig>(programFolder)), connection_(std::make_unique<db::Connection>())
{
    setWindowTitle(QStringLiteral("数据库配置"));
    resize(480, 320);
    rb1 = new QRadioButton(QStringLiteral("ACESS数据库"), this);
    rb2 = new QRadioButton(QStringLiteral("PostgreSQL数据库"), this);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(rb1);
    kinds->addButton(rb2);

    auto* fileBox = new QWidget;
    auto* fileForm = new QFormLayout(fileBox);
    fileForm->addRow(new QLabel(QStringLiteral("本机的数据库文件 data.db（在程序文件夹中）")));
    edtPath = new QLineEdit;
    edtPath->setEnabled(false);
    fileForm->addRow(QStringLiteral("文件路径"), edtPath);

    auto* serverBox = new QWidget;
    auto* serverForm = new QFormLayout(serverBox);
    edtServer = new QLineEdit;
    edtUser = new QLineEdit;
    edtPsw = new QLineEdit;
    edtPsw->setEchoMode(QLineEdit::Password);
    edtDatabaseName = new QLineEdit;
    serverForm->addRow(
        new QLabel(QStringLiteral("PostgreSQL 数据库服务器：服务器填写“主机:端口”，例如 localhost:5432")));
    serverForm->addRow(QStringLiteral("服务器"), edtServer);
    serverForm->addRow(QStringLiteral("用户名"), edtUser);
    serverForm->addRow(QStringLiteral("密码"), edtPsw);
    serverForm->addRow(QStringLiteral("数据库名"), edtDatabaseName);
    serverForm->addRow(new QLabel(QStringLiteral("注：第一次安装时，请使用附加数据库!")));
    btnAttach = new QPushButton(QStringLiteral("附加数据库"));
    btnTest = new QPushButton(QStringLiteral("测试连接"));
    auto* serverButtons = new QHBoxLayout;
    serverButtons->addWidget(btnAttach);
    serverButtons->addWidget(btnTest);
    serverForm->addRow(serverButtons);

    // The order of the pages matters: showServerPage and btnOkClick rely on index 0 being the file
    // and index 1 the server.
    pages = new QStackedWidget(this);
    pages->addWidget(fileBox);
    pages->addWidget(serverBox);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(rb1);
    kindRow->addWidget(rb2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnClose);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(kindRow);
    outer->addWidget(pages);
    outer->addLayout(bottom);

    // Enter never attaches or tests by surprise.
    for (QPushButton* b : {btnAttach, btnTest, btnClose})
        b->setAutoDefault(false);

    // clicked is emitted for the user's action and not for setChecked, so showServerPage can set
    // the buttons without being called again by them.
    connect(rb1, &QRadioButton::clicked, this, [this] { showServerPage(false); });
    connect(rb2, &QRadioButton::clicked, this, [this] { showServerPage(true); });
    connect(btnTest, &QPushButton::clicked, this, &TfrmDatabaseConfig::btnTestClick);
    connect(btnAttach, &QPushButton::clicked, this, &TfrmDatabaseConfig::btnAttachClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmDatabaseConfig::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    TConfigRec rec;
    config_->ReadAll(rec);
    edtServer->setText(rec.DataSource);
    edtUser->setText(rec.UserID);
    // The stored password is never shown; an empty box means "unchanged".
    edtPsw->setPlaceholderText(rec.Password.isEmpty() ? QString() : QStringLiteral("(不变)"));
    edtDatabaseName->setText(rec.DatabaseName);
    QString path = folder_;
    if (!path.endsWith(u'/'))
        path += u'/';
    edtPath->setText(path + QStringLiteral("data.db"));
    // Any server kind shows the server page; 0 and the unset -1 the shop file.
    showServerPage(rec.DatabaseType > 0);
}

// Defined here because the header only forward-declares TConfig and db::Connection, and unique_ptr
// needs the complete types to delete them.
TfrmDatabaseConfig::~TfrmDatabaseConfig() = default;

void TfrmDatabaseConfig::showServerPage(bool server)
{
    rb1->setChecked(!server);
    rb2->setChecked(server);
    pages->setCurrentIndex(server ? 1 : 0);
}

bool TfrmDatabaseConfig::OpenServerConnection(const QString& server, const QString& database, const QString& password,
                                              const QString& user)
{
    // One connection serves every test and attach, so what an earlier attempt opened is closed
    // first. After success it stays open for the queries that follow.
    connection_->close();
    if (!connection_->open(serverSettings(server, database, password, user))) {
        ui::showMessage(QStringLiteral("数据库连接失败"), this);
        return false;
    }
    return true;
}

bool TfrmDatabaseConfig::DatabaseExists(const QString& name)
{
    // The query gives a row only on a match, so a valid value means the name exists. The
    // comparison is case-sensitive, which is why callers pass the name already folded.
    return connection_->scalar(QStringLiteral("select 1 from pg_database where datname=:name"), {{"name", name}})
        .isValid();
}

bool TfrmDatabaseConfig::IsValidDatabaseName(const QString& name)
{
    // One first character plus up to 62 more keeps to PostgreSQL's limit of 63. "shop_1" passes;
    // "1shop" and an empty name do not.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return valid.match(name).hasMatch();
}

QString TfrmDatabaseConfig::ServerDatabaseName(const QString& typed)
{
    // The server folds an unquoted name to lower case when it creates the
    // database, so the name is used folded everywhere: created, looked for,
    // stored and connected to alike.
    return typed.trimmed().toLower();
}

void TfrmDatabaseConfig::AttachDatabase(const QString& name, const schema::FirstOperator& first)
{
    // Checked here as well as in btnAttachClick, because the name goes straight into the SQL text
    // below. A name that is not yet folded, such as "Shop", is refused rather than changed.
    if (!IsValidDatabaseName(name) || name != ServerDatabaseName(name))
        throw db::Error(QStringLiteral("数据库名只能由字母、数字和下划线组成"));
    // A database name cannot be a bound value; it was checked above.
    connection_->exec(QStringLiteral("create database %1").arg(name));
    db::ConnectionSettings s = connection_->settings();
    s.database = name;
    // The try starts after "create database", so when that statement fails, for instance because
    // the name is taken, the handler cannot drop a database this call did not create.
    try {
        // Declared inside the try so that it is destroyed before the handler runs: the server
        // refuses to drop a database that still has sessions.
        db::Connection shop;
        if (!shop.open(s))
            throw db::Error(shop.lastError());
        schema::createShopDatabase(shop);
        TConfigRec rec;
        config_->ReadAll(rec);
        schema::fillNewShop(shop, first, rec.PosNo);
    } catch (const db::Error&) {
        // Never leave an empty or half-made shop database behind.
        try {
            // Sent over the maintenance connection, since PostgreSQL cannot drop the database a
            // session is connected to. If the drop fails too, that error is swallowed and the
            // first one is passed on.
            connection_->exec(QStringLiteral("drop database %1").arg(name));
        } catch (const db::Error&) {
        }
        throw;
    }
}

QString TfrmDatabaseConfig::typedOrStoredPassword() const
{
    if (!edtPsw->text().isEmpty())
        return edtPsw->text();
    TConfigRec rec;
    config_->ReadAll(rec);
    return rec.Password;
}

void TfrmDatabaseConfig::btnTestClick()
{
    // Connecting to the maintenance database separates the two answers: a wrong server or login
    // fails here, while a missing shop database is found by the lookup below.
    if (!OpenServerConnection(edtServer->text(), QString::fromLatin1(kMaintenanceDatabase), typedOrStoredPassword(),
                              edtUser->text())) {
        ui::showMessage(QStringLiteral("连接失败"), this);
        return;
    }
    bool exists = false;
    if (RunShowingDbError([&] { exists = DatabaseExists(ServerDatabaseName(edtDatabaseName->text())); }))
        ui::showMessage(exists ? QStringLiteral("连接成功") : QStringLiteral("该数据库不存在"), this);
}

void TfrmDatabaseConfig::btnAttachClick()
{
    if (!OpenServerConnection(edtServer->text(), QString::fromLatin1(kMaintenanceDatabase), typedOrStoredPassword(),
                              edtUser->text())) {
        ui::showMessage(QStringLiteral("连接失败"), this);
        return;
    }
    const QString name = ServerDatabaseName(edtDatabaseName->text());
    bool exists = false;
    if (!RunShowingDbError([&] { exists = DatabaseExists(name); }))
        return;
    // An existing database is taken as it is: no operator is asked for and no table is created.
    // The name rule applies only to new databases, so an existing "shop-2" can still be attached.
    if (!exists) {
        if (!IsValidDatabaseName(name)) {
            ui::showMessage(QStringLiteral("数据库名只能由字母、数字和下划线组成"), this);
            return;
        }
        // A new shop needs someone who may log in to it.
        TfrmFirstOperator first(this);
        // Cancelling here leaves the server unchanged, because the database is created only after
        // the operator has been entered.
        if (ui::execModal(first) != QDialog::Accepted)
            return;
        const schema::FirstOperator op{QStringLiteral("001"), first.edtName->text().trimmed(), first.edtPsw->text()};
        if (!RunShowingDbError([&] { AttachDatabase(name, op); }, QStringLiteral("附加数据库失败：")))
            return;
    }
    // Shows the folded name, so " Shop1 " becomes "shop1". Nothing is stored until OK is pressed.
    edtDatabaseName->setText(name);
    ui::showMessage(QStringLiteral("附加成功"), this);
}

void TfrmDatabaseConfig::btnOkClick()
{
    TConfigRec rec;
    // Starts from the stored record so that values without a box here, such as PosNo, survive the
    // write. Choosing the shop file changes only DatabaseType, which keeps the server details for
    // a later switch back.
    config_->ReadAll(rec);
    if (pages->currentIndex() == 1) {
        rec.DatabaseType = 1;
        rec.DataSource = edtServer->text();
        rec.UserID = edtUser->text();
        if (!edtPsw->text().isEmpty())
            rec.Password = edtPsw->text();
        rec.DatabaseName = ServerDatabaseName(edtDatabaseName->text());
    } else {
        rec.DatabaseType = 0;
    }
    if (!config_->WriteAll(rec)) {
        // Nothing was stored: the dialog stays so the clerk can try again.
        ui::messageBox(ui::applicationTitle(),
                       QStringLiteral("配置无法保存：poscfg.ini 或密钥文件 %1 不能写入，请检查程序文件夹的权限。")
                           .arg(QString::fromLatin1(secret::kKeyFileName)),
                       ui::Buttons::Ok, ui::Icon::Critical, this);
        return;
    }
    accept();
}
