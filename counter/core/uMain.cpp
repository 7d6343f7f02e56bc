/*
 * Builds the counter's main window around one table of named actions, which the tool buttons, the
 * menus and the shortcut keys share. An action opens its form through the form registry; when the
 * form ends, the member panel is read again and the keyboard goes back to the lookup box. The
 * three tabs query the shop database through dm_ and put what they find into labels or list
 * models. Closing runs through done(), which asks first, triggers the backup action and then stops
 * the clock and the birthday fill.
 */
#include "counter/core/uMain.h"

#include "counter/core/uBirthdayFill.h"

#include "counter/core/uAbout.h"
#include "counter/core/uBase.h"
#include "counter/core/uCardSelect.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uMainLists.h"
#include "counter/core/uMainQueries.h"
#include "counter/devices/uCustScreenChoice.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The constructor sets this back to false, so a restore made under an earlier window does not let
// the next one close unasked.
bool RestoreDone = false;

namespace {

// The name is the key of both actions_ and the form registry, so it has to match the registered
// opener exactly; without an opener the action stays hidden. Names and keys are read as Latin-1,
// captions as UTF-8. A key may stand only once in the table, because Qt fires neither of two
// actions whose shortcuts are ambiguous.
struct ActionDef {
    const char* name;
    const char* caption;
    // Its key, one chord from where the clerk types (the lookup box): F2 to
    // F12 for the counter's daily work, Ctrl (and Ctrl+Shift) with a letter
    // or digit no box claims for editing for the rest. F1 opens the drawer.
    const char* key;
};

// Every action of the window with its caption and key, in menu order.
const ActionDef kActions[] = {
    {"acRecClothes", "收衣", "F2"},
    {"acSend", "送洗", "F9"},
    {"acHang", "上挂", "F10"},
    {"acTakeClothes", "取衣", "F3"},
    {"acClose", "收银员交班", "F8"},
    {"acDownloadData", "上传下载", "Ctrl+D"},
    {"acMove", "衣物转移", "Ctrl+M"},
    {"acCheck", "衣物盘点", "Ctrl+P"},
    {"acAlarm", "每日提醒", "Ctrl+T"},
    {"acNewCards", "发卡", "F4"},
    {"acCardInput", "充值", "F5"},
    {"acHanged", "黑名单管理", "Ctrl+H"},
    {"acReturnCard", "退卡", "F6"},
    {"acValueProc", "积分兑换", "Ctrl+J"},
    {"acCardCost", "直接扣款", "Ctrl+B"},
    {"acDataImport", "手持机导入", "Ctrl+I"},
    {"acM1Download", "M1卡手持机导入", "Ctrl+Shift+I"},
    {"acTermRefused", "手持机未导入记录", "Ctrl+Shift+U"},
    {"acChgCardPsw", "修改卡密码", "Ctrl+W"},
    {"acCardRestore", "恢复会员卡", "Ctrl+Shift+E"},
    {"acCustomer", "客户档案", "F7"},
    {"acCardQuery", "会员卡查询", "Ctrl+Q"},
    {"acCardExchange", "对账单", "Ctrl+G"},
    {"acWasher", "洗衣工设置", "Ctrl+Shift+W"},
    {"acWorkFlowSet", "工序设置", "Ctrl+Shift+G"},
    {"acWorkFlowIn", "洗衣操作", "Ctrl+O"},
    {"acEmpStat", "洗衣工业绩", "Ctrl+Shift+O"},
    {"acExchanggStat", "营业汇总", "F12"},
    {"acCloseQuery", "结账单查询", "Ctrl+Shift+J"},
    {"acDocQuery", "单据查询", "F11"},
    {"acHangQuery", "衣物存放查询", "Ctrl+L"},
    {"acClothesQuery", "衣物查询", "Ctrl+Shift+L"},
    {"acCardReport", "会员报表", "Ctrl+R"},
    {"acSaleReport", "衣物报表", "Ctrl+Shift+R"},
    {"acDataset", "代码设置", "Ctrl+1"},
    {"acClothesType", "衣物类别", "Ctrl+2"},
    {"acService", "服务设置", "Ctrl+3"},
    {"acClothes", "衣物设置", "Ctrl+4"},
    {"acClothesPrice", "服务价格", "Ctrl+5"},
    {"acServicePlus", "附加服务", "Ctrl+6"},
    {"acRate", "折扣设置", "Ctrl+7"},
    {"acStore", "存放设置", "Ctrl+8"},
    {"acCardType", "卡类型", "Ctrl+9"},
    {"acTicketType", "券类型", "Ctrl+0"},
    {"acCustomerType", "会员类型设置", "Ctrl+Shift+M"},
    {"acCardRate", "卡折扣设置", "Ctrl+Shift+K"},
    {"acSysSet", "系统设置", "Ctrl+S"},
    {"acCorporation", "企业信息", "Ctrl+Shift+Q"},
    {"acShopInfo", "连锁设置", "Ctrl+N"},
    {"acGroup", "用户组设置", "Ctrl+Shift+N"},
    {"acRight", "权限设置", "Ctrl+Shift+P"},
    {"acEmployee", "操作员设置", "Ctrl+Shift+T"},
    {"acSmsSet", "短信设置", "Ctrl+Shift+S"},
    {"acCardSet", "读卡器设置", "Ctrl+Shift+D"},
    {"acClearData", "数据清空", "Ctrl+Shift+F"},
    {"acBakeUp", "数据备份", "Ctrl+F"},
    {"acRestore", "数据恢复", "Ctrl+Shift+H"},
};

// One button of the left column with its drop-down menu. Apart from "-" and "about", an item has
// to be a name from kActions, since the constructor dereferences what Action() returns for it.
struct MenuDef {
    const char* caption;
    std::vector<const char*> items; // "-" is a separator
};

// The table is built on the first call and kept, so the returned reference stays valid while the
// window is being built from it.
const std::vector<MenuDef>& menus()
{
    static const std::vector<MenuDef> m = {
        {"业务管理",
         {"acRecClothes", "acSend", "acHang", "acTakeClothes", "-", "acClose", "acDownloadData", "-", "acMove",
          "acCheck", "acAlarm"}},
        {"会员管理",
         {"acNewCards", "acCardInput", "acHanged", "acReturnCard", "acValueProc", "acCardCost", "acDataImport",
          "acM1Download", "acTermRefused", "acChgCardPsw", "acCardRestore", "-", "acCustomer", "acCardQuery", "acCardExchange"}},
        {"洗衣管理", {"acWasher", "acWorkFlowSet", "-", "acWorkFlowIn", "acEmpStat"}},
        {"统计查询",
         {"acExchanggStat", "acCloseQuery", "-", "acDocQuery", "acHangQuery", "acClothesQuery", "acCardReport",
          "acSaleReport"}},
        {"基础资料",
         {"acDataset", "acClothesType", "acService", "acClothes", "acClothesPrice", "acServicePlus", "acRate",
          "acStore", "-", "acCardType", "acTicketType", "acCardRate", "acCustomerType"}},
        {"系统维护",
         {"acSysSet", "acCorporation", "acShopInfo", "-", "acGroup", "acRight", "acEmployee", "acSmsSet", "acCardSet",
          "-", "acClearData", "acBakeUp", "acRestore", "about"}},
    };
    return m;
}

// Each caption is also the key of its value label in memberLabels, and the order here is the order
// in the grid. ShowMember and showMemberAgain find the labels by the same text, colon included, so
// a caption changed here must be changed there too.
const char* const kMemberCaptions[] = {"卡号：",   "姓名：", "卡类型：", "电话：", "底金：", "赠送金额：",
                                       "有效期：", "生日：", "车牌号：", "地址：", "积分："};

// The model starts without rows and with one column for each header; the parent owns it.
QStandardItemModel* makeList(QObject* parent, const QStringList& headers)
{
    auto* m = new QStandardItemModel(0, static_cast<int>(headers.size()), parent);
    m->setHorizontalHeaderLabels(headers);
    return m;
}

// Only the position ties a cell to its column, so the cells must come in the order of the headers
// given to makeList. The model takes ownership of the items.
void appendRow(QStandardItemModel* m, const QStringList& cells)
{
    QList<QStandardItem*> items;
    for (const QString& c : cells)
        items << new QStandardItem(c);
    m->appendRow(items);
}

} // namespace

// The order of the steps matters. buildActions fills the table in which the buttons and menus look
// up their names, and the tabs create edtCardNo and the birthday model, which the focus call and
// the birthday fill at the end need.
TfrmMain::TfrmMain(TdmDatabase& dm, QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint), dm_(dm)
{
    setObjectName(QStringLiteral("frmMain"));
    resize(1024, 746);
    RestoreDone = false;
    buildActions();
    custscreen::ClearChosenDisplay({dm.nDisplayMk, dm.nStandard});

    // Top panel.
    auto* top = new QHBoxLayout;
    for (const char* name : {"acClose", "acExchanggStat", "acNewCards", "acDocQuery", "acSysSet"}) {
        auto* b = new QToolButton;
        b->setDefaultAction(Action(QString::fromLatin1(name)));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // A tool button takes its text and enabled state from its default action but not its
        // visibility, so the button of an action without a form has to be hidden here.
        b->setVisible(Action(QString::fromLatin1(name))->isVisible());
        top->addWidget(b);
    }
    top->addStretch();
    auto* closeButton = new QPushButton(QStringLiteral("退出"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    top->addWidget(closeButton);

    // Left menu buttons.
    auto* left = new QVBoxLayout;
    for (const MenuDef& md : menus()) {
        auto* button = new QPushButton(QString::fromUtf8(md.caption));
        auto* menu = new QMenu(button);
        // Becomes true once the menu holds a visible item; a button whose menu would show nothing
        // useful is hidden. "about" counts as visible, so the system menu appears even when none
        // of its forms is registered.
        bool any = false;
        for (const char* item : md.items) {
            const QString name = QString::fromLatin1(item);
            if (name == u"-") {
                menu->addSeparator();
            } else if (name == u"about") {
                auto* about = menu->addAction(QStringLiteral("关于"));
                connect(about, &QAction::triggered, this, &TfrmMain::acAboutExecute);
                any = true;
            } else {
                menu->addAction(Action(name));
                any = any || Action(name)->isVisible();
            }
        }
        // setMenu does not take ownership; the menu is freed because the button was given as its
        // parent.
        button->setMenu(menu);
        button->setVisible(any);
        left->addWidget(button);
    }
    auto* quit = new QPushButton(QStringLiteral("退出系统"));
    connect(quit, &QPushButton::clicked, this, &QDialog::close);
    left->addWidget(quit);
    left->addStretch();

    // The two large buttons and the tabs.
    auto* big = new QHBoxLayout;
    for (const char* name : {"acRecClothes", "acTakeClothes"}) {
        auto* b = new QToolButton;
        b->setDefaultAction(Action(QString::fromLatin1(name)));
        b->setMinimumSize(160, 80);
        QFont f = b->font();
        f.setPointSize(f.pointSize() + 6);
        b->setFont(f);
        b->setVisible(Action(QString::fromLatin1(name))->isVisible());
        big->addWidget(b);
    }
    big->addStretch();
    tabs = new QTabWidget;
    // The member tab must stay the first one, because backToLookup selects it by index 0.
    tabs->addTab(buildMemberTab(), QStringLiteral("会员查询"));
    tabs->addTab(buildBirthdayTab(), QStringLiteral("生日会员"));
    tabs->addTab(buildDueTab(), QStringLiteral("交期提醒"));
    auto* centre = new QVBoxLayout;
    centre->addLayout(big);
    centre->addWidget(tabs);

    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(centre, 1);

    // Status bar: three panels of 300, 200 and 500 pixels, the last right-aligned.
    panel1 = new QLabel;
    panel2 = new QLabel;
    panel3 = new QLabel;
    panel1->setFixedWidth(300);
    panel2->setFixedWidth(200);
    panel3->setFixedWidth(500);
    panel3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* status = new QHBoxLayout;
    for (QLabel* p : {panel1, panel2, panel3}) {
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        status->addWidget(p);
    }

    // Until now the widgets above had no parent. Adding their layouts to one installed on this
    // window makes them its children, so this must come before findChildren below, which would
    // otherwise miss the buttons.
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(body, 1);
    outer->addLayout(status);

    // Enter never presses a button of this window (least of all "退出"): it
    // belongs to the member lookup box, where the clerk starts typing.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    edtCardNo->setFocus();

    clock_ = new QTimer(this);
    // The panel shows hours and minutes only; ticking every second keeps it from lagging a change
    // of minute by much more than a second.
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &TfrmMain::updateClock);
    clock_->start();

    BirthdayFill = new TBirthdayFill(birthdays, this);
}

TfrmMain::~TfrmMain() = default;

// Enters the action under its name, which is how Action and Trigger find it. A second action with
// the same name would replace the first in the table, though both would live on as children of the
// window.
QAction* TfrmMain::makeAction(const QString& name, const QString& caption)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    actions_.insert(name, a);
    return a;
}

// Makes one action for each entry of kActions and ties it to the form registered under the same
// name. The registry is asked here for the visibility, so the forms have to be registered before
// the window is built; one added later would stay hidden and unconnected.
void TfrmMain::buildActions()
{
    for (const ActionDef& d : kActions) {
        const QString name = QString::fromLatin1(d.name);
        QAction* a = makeAction(name, QString::fromUtf8(d.caption));
        // The key works while the menu is closed and stands on the buttons
        // beside the caption ("发卡(F4)"); the menus show it by themselves.
        const QKeySequence key(QString::fromLatin1(d.key));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // Tool buttons show the icon text, so the key goes there; in the text itself a menu would
        // show it twice.
        a->setIconText(QStringLiteral("%1(%2)").arg(a->text(), key.toString(QKeySequence::NativeText)));
        // A shortcut works only when its action belongs to a widget, so the window itself has to
        // hold the action.
        addAction(a);
        const forms::Opener* opener = forms::Find(name);
        a->setVisible(opener != nullptr);
        if (opener)
            connect(a, &QAction::triggered, this, [this, name] {
                // The lambda keeps the name and asks the registry again, so it holds no pointer
                // into the registry between two clicks.
                if (const forms::Opener* o = forms::Find(name))
                    (*o)(this);
                // A payment, top-up or card action in the form may have
                // changed the member shown.
                showMemberAgain();
                backToLookup();
            });
    }
    // The optional work steps, as loaded at login.
    Action(QStringLiteral("acSend"))->setEnabled(dm_.nSend == 1);
    // Disabled and not hidden: with nHang other than 1 the menu item stays in sight but grey, and
    // Trigger refuses it.
    Action(QStringLiteral("acHang"))->setEnabled(dm_.nHang == 1);

    // This action is no entry of kActions: it opens no form and appears in no menu, so its key is
    // the way to it in the window. It is still entered in actions_, so Trigger can fire it by
    // name.
    QAction* drawer = makeAction(QStringLiteral("acOpenMoneyBox"), QString());
    drawer->setShortcut(Qt::Key_F1);
    drawer->setShortcutContext(Qt::WindowShortcut);
    addAction(drawer);
    connect(drawer, &QAction::triggered, this, &TfrmMain::acOpenMoneyBoxExecute);
}

QAction* TfrmMain::Action(const QString& name) const { return actions_.value(name, nullptr); }

// Does nothing for a name that is unknown, hidden or disabled. confirmClose relies on this:
// without a registered backup form the program simply closes.
void TfrmMain::Trigger(const QString& name)
{
    if (QAction* a = Action(name); a && a->isVisible() && a->isEnabled())
        a->trigger();
}

// The first row holds the lookup box, where Enter and the button run the same query. Below it each
// caption is followed by its empty value label, which is entered in memberLabels for ShowMember to
// fill.
QWidget* TfrmMain::buildMemberTab()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->addWidget(new QLabel(QStringLiteral("卡号/手机/姓名")), 0, 0);
    edtCardNo = new QLineEdit;
    grid->addWidget(edtCardNo, 0, 1, 1, 2);
    auto* query = new QPushButton(QStringLiteral("查询"));
    grid->addWidget(query, 0, 3);
    connect(query, &QPushButton::clicked, this, &TfrmMain::btnMemberQueryClick);
    connect(edtCardNo, &QLineEdit::returnPressed, this, &TfrmMain::btnMemberQueryClick);
    int row = 1, col = 0;
    for (const char* caption : kMemberCaptions) {
        const QString c = QString::fromUtf8(caption);
        grid->addWidget(new QLabel(c), row, col);
        auto* value = new QLabel;
        value->setMinimumWidth(160);
        memberLabels.insert(c, value);
        grid->addWidget(value, row, col + 1);
        // Two caption and value pairs share a row, in columns 0 and 1 and in columns 2 and 3. The
        // eleven captions fill rows 1 to 5 and the left half of row 6; row is then still 6, and
        // the stretch goes to the empty row 7.
        if (col == 0) {
            col = 2;
        } else {
            col = 0;
            ++row;
        }
    }
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(4, 1);
    return w;
}

// The two radio buttons exclude each other because they end up under the same parent widget. The
// day box counts only while rbSoon is checked; it starts at 7, and "today" is checked, so the
// query made on the first show asks for today alone.
QWidget* TfrmMain::buildBirthdayTab()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* bar = new QHBoxLayout;
    rbToday = new QRadioButton(QStringLiteral("今天生日的会员"));
    rbSoon = new QRadioButton(QStringLiteral("近期生日会员"));
    rbToday->setChecked(true);
    edtDay = new QLineEdit(QStringLiteral("7"));
    edtDay->setMaximumWidth(50);
    auto* query = new QPushButton(QStringLiteral("查询"));
    auto* sms = new QPushButton(QStringLiteral("短信群发"));
    bar->addWidget(rbToday);
    bar->addWidget(rbSoon);
    bar->addWidget(edtDay);
    bar->addWidget(new QLabel(QStringLiteral("天内")));
    bar->addStretch();
    bar->addWidget(query);
    bar->addWidget(sms);
    birthdays = makeList(this, {QStringLiteral("姓名"), QStringLiteral("卡号"), QStringLiteral("卡类型"),
                                QStringLiteral("电话"), QStringLiteral("生日"), QStringLiteral("地址")});
    v->addLayout(bar);
    v->addWidget(NewReminderListView(birthdays));
    connect(query, &QPushButton::clicked, this, &TfrmMain::btnBirthdayQueryClick);
    connect(sms, &QPushButton::clicked, this, &TfrmMain::btnBirthdaySmsClick);
    // The group SMS arrives with the SMS forms.
    sms->setVisible(forms::Find(QStringLiteral("groupSms")) != nullptr);
    return w;
}

// The box is filled from WarningItems, and btnDueQueryClick turns the chosen text back into hours
// by comparing it with the same list, so an item must not be reworded here.
QWidget* TfrmMain::buildDueTab()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* bar = new QHBoxLayout;
    cbWarning = new QComboBox;
    for (const QString& item : mainwindow::WarningItems())
        cbWarning->addItem(item);
    cbWarning->setCurrentIndex(0);
    auto* query = new QPushButton(QStringLiteral("查询"));
    bar->addWidget(new QLabel(QStringLiteral("预警时间")));
    bar->addWidget(cbWarning);
    bar->addStretch();
    bar->addWidget(query);
    dueList = makeList(this, {QStringLiteral("单号"), QStringLiteral("序号"), QStringLiteral("衣物名称"),
                              QStringLiteral("收衣时间"), QStringLiteral("计划取衣时间"), QStringLiteral("类型")});
    v->addLayout(bar);
    v->addWidget(NewReminderListView(dueList));
    connect(query, &QPushButton::clicked, this, &TfrmMain::btnDueQueryClick);
    return w;
}

// Runs at each showing: the window is centred, its texts are set afresh and the member panel is
// emptied. The birthday query runs at the first showing only.
void TfrmMain::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
    edtCardNo->setFocus();
    // Today's birthdays are there when the shop opens, without a click.
    if (!birthdaysListed_) {
        // Set before the query, so the first fill is not tried again at the next showing even if
        // it fails. ShowAgain also reads this flag to decide whether the list needs refreshing.
        birthdaysListed_ = true;
        btnBirthdayQueryClick();
    }
}

// Empties the member panel, so a window shown again does not start with the last member, and sets
// the clock text at once so that it need not wait for the first tick.
void TfrmMain::FormShow()
{
    for (QLabel* l : std::as_const(memberLabels))
        l->clear();
    panel1->setText(mainwindow::DeveloperPanelText(PosCompany, PosUrl, PosTel));
    panel2->setText(mainwindow::OperatorPanelText(dm_.PosNo, dm_.OperatorName));
    updateClock();
    setWindowTitle(mainwindow::MainCaption(PosSoftName, dm_.CompanyShortName));
}

void TfrmMain::updateClock() { panel3->setText(mainwindow::ClockPanelText(Clock::now())); }

// The outcome depends on the number of matches: none gives a message, one is shown at once, and
// several go to a selection window. In the first case, and when the selection is cancelled, the
// panel keeps the member it showed before.
void TfrmMain::btnMemberQueryClick()
{
    std::vector<std::pair<QString, QString>> found;
    const bool read = TfrmBase::RunShowingDbError(this, [&] { found = FindMembers(dm_.adoCnn, edtCardNo->text()); });
    if (!read)
        return;
    if (found.empty()) {
        ui::showMessage(QStringLiteral("该会员不存在"), this);
        return;
    }
    if (found.size() == 1) {
        ShowMember(found.front().first);
        return;
    }
    TfrmCardSelect select(this, found);
    if (ui::execModal(select) == QDialog::Accepted)
        ShowMember(select.SelectedCardNo);
}

// All reads come before the first label is written, so a database error or an unknown card number
// leaves the panel as it was. showMemberAgain builds on this by emptying the panel first.
void TfrmMain::ShowMember(const QString& cardNo)
{
    counter::TtCst_CardRec card;
    counter::TtCst_CustomerRec customer;
    bool customerFound = false;
    QString typeName;
    bool cardFound = false;
    if (!TfrmBase::RunShowingDbError(this,
                                     [&] {
                                         cardFound = dm_.Card->GetRecord(cardNo, card);
                                         // This return leaves only the lambda; the cardFound test
                                         // after the call is what ends the method.
                                         if (!cardFound)
                                             return;
                                         typeName = dm_.GetCardTypeName(card.nCardType);
                                         customerFound = dm_.Card->Customers->GetRecord(card.sCstNo, customer);
                                     }) ||
        !cardFound)
        return;
    // The caption must be one of kMemberCaptions: for another text operator[] would insert a null
    // label and the call on it would crash. Amounts get two decimals, so 50 reads "50.00", and a
    // card without a valid end date reads "无限期".
    auto set = [this](const char* caption, const QString& text) {
        memberLabels[QString::fromUtf8(caption)]->setText(text);
    };
    set("卡号：", card.sCardNo);
    set("卡类型：", typeName);
    set("姓名：", card.sCstName);
    set("积分：", QString::number(card.nValue));
    set("底金：", QString::number(card.cInputCash.toDouble(), 'f', 2));
    set("赠送金额：", QString::number(card.cFreeCost.toDouble(), 'f', 2));
    set("有效期：",
        card.dtValidity.isValid() ? card.dtValidity.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("无限期"));
    set("车牌号：", card.sIDCard);
    set("电话：", card.sTel);
    if (customerFound) {
        set("地址：", customer.sAddress);
        set("生日：", customer.dtBirthDay.toString(QStringLiteral("MM-dd")));
    }
}

void TfrmMain::showMemberAgain()
{
    // The card number label is the only record of which member is shown, so it has to be read
    // before the labels are cleared. If it is empty there is nothing to refresh.
    const QString cardNo = memberLabels.value(QStringLiteral("卡号："))->text();
    if (cardNo.isEmpty())
        return;
    for (QLabel* l : std::as_const(memberLabels))
        l->clear();
    ShowMember(cardNo);
}

// Each part is refreshed only if it was in use. The two list queries run with the settings now on
// the tabs, which may differ from those that filled the lists.
void TfrmMain::ShowAgain()
{
    showMemberAgain();
    if (birthdaysListed_)
        btnBirthdayQueryClick();
    // An empty list counts as not asked for, so garments that have become due since then do not
    // appear until the next click on the query button.
    if (dueList->rowCount() > 0)
        btnDueQueryClick();
}

// Days stay 0 for today's birthdays. For the coming ones the box must hold a whole number: an
// empty box or "7.5" gives the message and leaves the list as it is, while a negative number
// passes and is treated as 0 by BirthdayRanges.
void TfrmMain::btnBirthdayQueryClick()
{
    int days = 0;
    if (rbSoon->isChecked()) {
        bool ok = false;
        days = edtDay->text().trimmed().toInt(&ok);
        if (!ok) {
            ui::showMessage(QStringLiteral("天数输入错误"), this);
            return;
        }
    }
    BirthdayFill->Start(dm_.adoCnn, mainwindow::BirthdayRanges(Clock::today(), days), true);
}

void TfrmMain::btnBirthdaySmsClick()
{
    // The group gets every member of the list, not only those shown so far.
    if (!BirthdayFill->Finish())
        return;
    if (const forms::Opener* o = forms::Find(QStringLiteral("groupSms")))
        (*o)(this);
}

// The old rows go before the read, so a failed query leaves no outdated garments on screen. The
// time limit is the hours of the chosen item, counted by LoadDueGarments with the current time.
void TfrmMain::btnDueQueryClick()
{
    const int hours = mainwindow::WarningHours(cbWarning->currentText());
    dueList->removeRows(0, dueList->rowCount());
    TfrmBase::RunShowingDbError(this, [&] {
        for (const DueRow& r : LoadDueGarments(dm_.adoCnn, Clock::now(), hours))
            appendRow(dueList,
                      {r.sDocNo, r.sSeqNo, r.sClothesName, r.dtYmd.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                       r.dtPlanDate.toString(QStringLiteral("yyyy-MM-dd hh:mm")), r.sType});
    });
}

void TfrmMain::acAboutExecute()
{
    TfrmAbout about(this);
    ui::execModal(about);
}

void TfrmMain::acOpenMoneyBoxExecute() { dm_.OpenCashDrawer(); }

// True lets done() go on with closing, false keeps the window open.
bool TfrmMain::confirmClose()
{
    // After a restore the database under the program is another one: the
    // program ends without asking and without the exit backup.
    if (RestoreDone)
        return true;
    // "No" is the default answer, so a stray Enter does not end the program.
    if (ui::messageBox(QStringLiteral("确认"), QStringLiteral("确实要退出系统吗？"), ui::Buttons::YesNoDefaultNo,
                       ui::Icon::Question, this) != ui::Answer::Yes)
        return false;
    // The backup form opens while this window is still up, and the handler in buildActions runs to
    // its end before the close goes on. The close follows whatever the outcome of that form.
    if (!RestoreDone)
        Trigger(QStringLiteral("acBakeUp"));
    return true;
}

void TfrmMain::backToLookup()
{
    // The window the clerk comes back to after a form starts at the member
    // lookup, not at the button or menu that opened the form.
    if (!isVisible())
        return;
    // The lookup box can take the keyboard only while its tab is in front, so the tab is switched
    // first.
    tabs->setCurrentIndex(0);
    ui::GiveKeyboard(this, edtCardNo);
    // With the old text selected, the next card number typed replaces it.
    edtCardNo->selectAll();
}

void TfrmMain::keyPressEvent(QKeyEvent* e)
{
    // Esc clears nothing and ends nothing here: the program ends only by its
    // exit buttons or the window's close.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    // The remaining keys keep the dialog's handling. For a plain Esc that would be reject(), which
    // leads to done() and its question.
    QDialog::keyPressEvent(e);
}

// The exit buttons call close(), whose event handler in QDialog calls reject() and so arrives
// here. Returning without the base call leaves the window visible, and QDialog then ignores the
// close event.
void TfrmMain::done(int result)
{
    // Every way of closing (the buttons, the window's own close) asks first.
    if (!confirmClose())
        return;
    // The timer and the fill stop only once closing is certain; after a "No" both must keep
    // running.
    clock_->stop();
    BirthdayFill->Stop();
    QDialog::done(result);
}
