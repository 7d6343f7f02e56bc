/*
 * Shows the login window, connects the shop database and lets in an operator or the super-user.
 * The first show settles the database type, connects and fills the operator list. The login button
 * then checks the password, loads the card and printer settings, puts the operator into the shared
 * data module, checks the clock and opens the main window. A step that stops the login leaves the
 * window open for another try. Row i of the operator box stands for record i of employees_, which
 * is how a chosen name leads to an id and a role.
 */
#include "counter/core/uLogin.h"

#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseConfig.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uRights.h"
#include "counter/core/uSysConfig.h"
#include "counter/core/uUpgradeScript.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/printers/Printers.h"
#include "platform/text/Gbk.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {
const QString kConfigureHint = QStringLiteral("请点击“配置”检查数据库设置，或与管理员联系。");
} // namespace

// Only builds the widgets; connecting the database waits for FormShow at the first show.
TfrmLogin::TfrmLogin(TdmDatabase& dm, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), dm_(dm),
      employees_(std::make_unique<counter::TtSys_Employee>(dm.adoCnn))
{
    setWindowTitle(QStringLiteral("登录"));
    setObjectName(QStringLiteral("frmLogin"));
    resize(420, 260);

    cbUser = new QComboBox(this);
    cbUser->setEditable(true);
    // Typed text must not become a row of its own, or the rows would no longer match the records
    // of employees_.
    cbUser->setInsertPolicy(QComboBox::NoInsert);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    edtPsw = new QLineEdit(this);
    edtPsw->setEchoMode(QLineEdit::Password);
    edtPsw->setObjectName(QStringLiteral("edtPsw"));
    sbLogin = new QPushButton(QStringLiteral("登录(&L)"), this);
    sbCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    sbServer = new QPushButton(QStringLiteral("配置"), this);
    for (QPushButton* b : {sbLogin, sbCancel, sbServer})
        b->setFlat(true);

    auto* userLabel = new QLabel(QStringLiteral("用户(&U)："), this);
    userLabel->setBuddy(cbUser);
    auto* pswLabel = new QLabel(QStringLiteral("密码(&P)："), this);
    pswLabel->setBuddy(edtPsw);

    auto* grid = new QGridLayout;
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(cbUser, 0, 1);
    grid->addWidget(pswLabel, 1, 0);
    grid->addWidget(edtPsw, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sbServer);
    buttons->addStretch();
    buttons->addWidget(sbLogin);
    buttons->addWidget(sbCancel);
    auto* title = new QLabel(QStringLiteral("Quillora"), this);
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() + 10);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(60, 30, 60, 30);
    outer->addWidget(title);
    outer->addSpacing(20);
    outer->addLayout(grid);
    outer->addStretch();
    outer->addLayout(buttons);

    connect(sbLogin, &QPushButton::clicked, this, &TfrmLogin::sbLoginClick);
    connect(sbCancel, &QPushButton::clicked, this, &TfrmLogin::sbCancelClick);
    connect(sbServer, &QPushButton::clicked, this, &TfrmLogin::sbServerClick);
    connect(edtPsw, &QLineEdit::returnPressed, this, &TfrmLogin::sbLoginClick);
    cbUser->installEventFilter(this);
    cbUser->setFocus(); // the clerk starts with the operator
}

TfrmLogin::~TfrmLogin() { delete background_; }

void TfrmLogin::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A show event comes again whenever the window reappears; connecting and loading must happen
    // only once.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Subtracts the window's own centre from the screen's: 420 by 260 on a free area of 1920 by
    // 1040 at the origin gives (959,519) - (209,129) = (750,390).
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the operator box moves on to the password. Returning true consumes the key, so the
    // box does not handle it as well.
    if (watched == cbUser && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edtPsw->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmLogin::paintEvent(QPaintEvent* e)
{
    // FormShow sets the flag inside the show event, so the first paint after it is the earliest
    // sign that the window is coming up. It is cleared first, so later paints do not start the
    // reading again.
    if (readAheadDue_) {
        readAheadDue_ = false;
        printers::startReadingInstalledPrinters();
    }
    QPainter p(this);
    if (background_)
        p.drawPixmap(rect(), *background_);
    else
        p.fillRect(rect(), QColor(0xE8, 0xF0, 0xF8));
    QWidget::paintEvent(e);
}

// Sets ActiveDatabaseType from the settings file, offering the configuration dialog when no type
// is chosen and askWhenUnset is true. The type is read again after the dialog however it was
// closed; a choice still missing is left as kDatabaseTypeUnset, while -1 becomes 0.
void TfrmLogin::readDatabaseType(bool askWhenUnset)
{
    // A settings file that cannot be read is told by the connection; the
    // dialog could not store a choice in it either.
    const auto unset = [] {
        return ActiveDatabaseType == -1 || ActiveDatabaseType == TConfig::kDatabaseTypeUnset;
    };
    ActiveDatabaseType = dm_.Config->ReadDatabaseType();
    if (unset() && askWhenUnset && SettingsProblem(dm_).isEmpty()) {
        TfrmDatabaseConfig config(dm_.ProgramFolder(), this);
        ui::execModal(config);
        ActiveDatabaseType = dm_.Config->ReadDatabaseType();
    }
    // -1 asked for the dialog: the shop file for this run, asked again at the
    // next start. A missing choice opens nothing (ConnectShopDatabase says so).
    if (ActiveDatabaseType == -1)
        ActiveDatabaseType = 0;
}

void TfrmLogin::loadOperators()
{
    cbUser->clear();
    employees_->LoadRecords(" order by sEmployeeID");
    for (int i = 0; i < employees_->Count(); ++i)
        cbUser->addItem(employees_->Record(i).sEmployeeName);
    // Adding the first item to an empty box selects it; this clears the selection so that no
    // operator is preset.
    cbUser->setCurrentIndex(-1);
}

// Both reads share one guarded call: when loading the operators throws, the shop settings are not
// read. False means the error has been shown.
bool TfrmLogin::loadShop()
{
    // One box for the whole start, with what to do about it.
    return TfrmBase::RunShowingDbError(
        this,
        [this] {
            loadOperators();
            dm_.LoadShopSettings();
        },
        QStringLiteral("读取数据库失败。") + kConfigureHint);
}

// The database type is settled before connecting, and the operator list is loaded only on a
// working connection. Without one the box stays empty and the configure button is the way on.
void TfrmLogin::FormShow()
{
    const QString picture = dm_.ProgramFolder() + QStringLiteral("login.jpg");
    // The picture is optional; without it paintEvent fills the window with a plain colour.
    if (QFileInfo::exists(picture)) {
        delete background_;
        background_ = new QPixmap(picture);
    }
    readDatabaseType(true);
    LogoFolder = dm_.ProgramFolder();
    const bool connected = ConnectShopDatabase(); // has said what failed
    cbUser->setEditText(QString());
    edtPsw->clear();
    cbUser->clear();
    if (connected)
        loadShop();
    // The print service's libraries load and its list comes while the clerk
    // logs in, once the window is on the screen; the login takes the list.
    readAheadDue_ = true;
}

bool TfrmLogin::ConnectShopDatabase() { return ::ConnectShopDatabase(dm_); }

bool TfrmLogin::ConnectCenter() { return dm_.ConnectCenterDatabase(); }

// Runs the upgrade script from the program folder, if there is one. No file or an empty text
// counts as success. A script that was run is removed whatever its result, so it is tried once;
// the return value tells whether its batches succeeded.
bool TfrmLogin::RunUpgradeScript()
{
    const QString path = dm_.ProgramFolder() + QStringLiteral("washsql.txt");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QString text = gbk::toUnicode(file.readAll());
    file.close();
    if (text.isEmpty())
        return true; // an empty script stays in place and nothing runs
    const bool ok = RunUpgradeBatches(dm_.adoCnn, SplitUpgradeBatches(text));
    QFile::remove(path);
    return ok;
}

void TfrmLogin::SeedRightsCatalogue() { ::SeedRightsCatalogue(dm_.adoCnn); }

void TfrmLogin::sbLoginClick()
{
    // Comes before this login's own reads, so the password check and the settings below work on
    // the tables as the script left them.
    RunUpgradeScript();

    QString id = cbUser->currentText();
    int role = -1;
    const int index = cbUser->currentIndex();
    // An editable box can keep its current index while the text is changed by hand, so the row
    // counts only if its text still equals what is shown. Then the name is replaced by the
    // record's id and role. Other text is taken as the id itself, with role -1; this is how the
    // super-user's name gets in.
    if (index >= 0 && index < employees_->Count() && cbUser->itemText(index) == cbUser->currentText()) {
        id = employees_->Record(index).sEmployeeID;
        role = employees_->Record(index).nRoleID;
    }
    const QString password = edtPsw->text();

    bool operatorMatched = false;
    bool storedInClear = false;
    // A database error ends the attempt here, so it is not mistaken for a wrong password.
    if (!TfrmBase::RunShowingDbError(
            this, [&] { operatorMatched = employees_->CheckPassword(id, password, &storedInClear); }))
        return;
    // A password still kept in the clear is replaced by its hash now; a
    // failed store has said so and the login goes on.
    if (operatorMatched && storedInClear)
        employees_->SetPassword(id, password);
    // Only the super-user's own credential makes a super-user; an operator
    // row whose id happens to equal the name does not.
    const bool superMatched = dm_.Install->IsSuperUserEnabled() && id == dm_.Install->SuperUserName() &&
                              dm_.Install->CheckSuperUserPassword(password);
    if (!operatorMatched && !superMatched) {
        ui::showMessage(QStringLiteral("密码错误"), this);
        return;
    }

    dm_.Card->SetCardKeyPrefix(dm_.Install->CardKeyPrefix(), dm_.Install->M1KeySuffix());
    // The three locals only receive what LoadCardDevices hands out; nothing here reads them. The
    // chip type is passed on as 0 or 1, so an nICType of 2 becomes 1.
    if (!TfrmBase::RunShowingDbError(this, [&] {
            int numberEntry = 0, contactReader = 0, mifareReader = 0;
            dm_.LoadCardDevices(numberEntry, contactReader, mifareReader);
            dm_.Card->SetShop(dm_.ShopNo, dm_.PosNo);
            dm_.Card->SetChipType(dm_.nICType != 0 ? 1 : 0);
        }))
        return;

    // From here on a late paint must not start reading the printers, as LoadPrinterSettings is
    // about to need the list.
    readAheadDue_ = false;
    dm_.LoadPrinterSettings();
    // The operator is set before the clock check because that check looks at the role and at
    // IsSuperUser.
    dm_.OperatorID = id;
    dm_.OperatorRoleID = role;
    dm_.OperatorName = cbUser->currentText().trimmed();
    dm_.LoginTime = Clock::now();
    if (superMatched) {
        dm_.OperatorName = QStringLiteral("超级用户");
        IsSuperUser = true;
    }

    bool clockAccepted = false;
    if (!TfrmBase::RunShowingDbError(this,
                                     [&] {
                                         // Evaluated left to right: a good clock is enough, then
                                         // being super-user, and only after that is the override
                                         // right looked up for the role.
                                         clockAccepted = dm_.CheckClock() || IsSuperUser ||
                                                         HasRight(dm_.OperatorRoleID, FunctionNo::ClockOverride);
                                     }) ||
        !clockAccepted)
        return;

    SeedRightsCatalogue();
    // Set before close, so that it already holds when Finished is emitted. The login window is
    // hidden first and does not stand beside the main window.
    loggedIn_ = true;
    hide();
    if (ShowMainWindow)
        ShowMainWindow();
    close();
}

// A cancelled dialog leaves the present connection and list alone. After an accepted one the type
// is read without asking again, since the dialog has just been shown, and the list is refilled
// only if the connection succeeds.
void TfrmLogin::sbServerClick()
{
    TfrmDatabaseConfig config(dm_.ProgramFolder(), this);
    if (ui::execModal(config) != QDialog::Accepted)
        return;
    readDatabaseType(false);
    if (!ConnectShopDatabase())
        return;
    loadShop();
}

void TfrmLogin::sbCancelClick() { close(); }

// Both ways out pass through here, a completed login and a cancel, so Finished by itself does not
// mean that someone logged in.
void TfrmLogin::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    emit Finished();
}
