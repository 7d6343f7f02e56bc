/*
 * Edits the shop's settings in four tabs and, in a small dialog of its own, the barcode ranges of
 * this POS. The constructor builds the widgets, loads the ranges and lets FormShow fill the boxes
 * from the database tables, the local configuration and the shared database module. Saving runs
 * the other way: readSettings checks the boxes and collects a TShopSettings, which goes to the
 * database first; the local settings follow only if that succeeded. Many lists are stored by row
 * index, so the order of their items is part of the stored data. The first show takes a snapshot
 * of the form, against which MayDropWork decides whether closing needs a question.
 */
#include "counter/backoffice/uSysSet.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uMoneyBox.h"
#include "counter/core/uRights.h"
#include "counter/core/uSysConfig.h"
#include "counter/devices/uCustScreenChoice.h"
#include "counter/print/uReportSetting.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/drawer/Drawer.h"
#include "platform/printers/Printers.h"
#include "platform/serial/SerialPort.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

// Offers the parallel ports that have a device on this machine, then the serial ports found, and
// the stored port even when it is absent now. With "COM7" stored and only LPT1 and COM1 present
// the result is COM7, LPT1, COM1.
QStringList DrawerPortChoices(const QString& stored)
{
    QStringList ports;
    for (int n = 1; n <= 3; ++n) {
        const QString name = QStringLiteral("LPT%1").arg(n);
        for (const QString& device : drawer::defaultDevices(name))
            if (QFileInfo::exists(device)) {
                ports << name;
                // One existing device is enough; going on would list the port once for each of its
                // devices.
                break;
            }
    }
    ports << serial::availablePorts();
    // Compared without case, so a stored "lpt1" does not appear beside LPT1. FormShow looks the
    // stored port up without case too and so selects the existing entry.
    if (!stored.isEmpty() && !ports.contains(stored, Qt::CaseInsensitive))
        ports.prepend(stored);
    return ports;
}

namespace {

QLineEdit* edit(QWidget* owner, const char* name)
{
    auto* e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QCheckBox* check(QWidget* owner, const QString& caption, const char* name)
{
    auto* c = new QCheckBox(caption, owner);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// The item order matters to callers that store the index. An empty list is allowed for boxes that
// FormShow fills later.
QComboBox* list(QWidget* owner, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(owner);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// COM1 to COM8 in order, because the boxes built from it load and save the row index: row 0 is
// COM1, row 2 is COM3.
QStringList comPorts()
{
    QStringList p;
    for (int i = 1; i <= 8; ++i)
        p << QStringLiteral("COM%1").arg(i);
    return p;
}

// Flags are stored as 1 or 0, and loading ticks a box only for exactly 1.
int ticked(const QCheckBox* c) { return c->isChecked() ? 1 : 0; }

// Turns typed letters into capitals while the user types. textEdited is not emitted by setText, so
// the handler does not call itself, and text set by the program passes unchanged.
void upperCase(QLineEdit* e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        // setText moves the cursor to the end; without restoring it, typing in the middle of a
        // prefix would jump after the first letter.
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
}

// Parses the boxes in the order the save checks them; the first bad one
// shows its message and stops the save.
class Parser {
public:
    explicit Parser(QWidget* owner) : owner_(owner) {}
    // The target is written only when the text parses, so a rejected box leaves it as it was.
    // Empty text, a fraction or a number beyond the int range all count as rejected.
    bool integer(const QLineEdit* e, int& out, const char* message)
    {
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        return done(ok, message, [&] { out = v; });
    }
    bool decimal(const QLineEdit* e, double& out, const char* message)
    {
        bool ok = false;
        const double v = e->text().trimmed().toDouble(&ok);
        return done(ok, message, [&] { out = v; });
    }
    // A rate kept in the money type: a decimal of up to four places.
    bool decimal(const QLineEdit* e, Currency& out, const char* message)
    {
        // The type of the target picks this overload or the double one, so a Currency field is
        // parsed directly without passing through a floating-point value.
        const std::optional<Currency> v = Currency::parse(e->text().trimmed());
        return done(v.has_value(), message, [&] { out = *v; });
    }
    // An amount of money, as every money box takes it.
    bool amount(const QLineEdit* e, Currency& out, const char* message)
    {
        const std::optional<Currency> v = money::ParseTyped(e->text());
        return done(v.has_value(), message, [&] { out = *v; });
    }
    // A number without a message of its own: the conversion's text.
    bool plainInteger(const QString& text, int& out)
    {
        // Takes text, not a line edit, since the rate comes from an editable combo box. The
        // message quotes the text as typed, spaces included.
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok) {
            ui::showMessage(QStringLiteral("'%1'不是有效的整数值").arg(text), owner_);
            return false;
        }
        out = v;
        return true;
    }

private:
    template <class F>
    bool done(bool ok, const char* message, F set)
    {
        // The setter runs only past this check. The Currency parsers depend on that, because their
        // setters dereference an optional that is empty after a failed parse.
        if (!ok) {
            ui::showMessage(QString::fromUtf8(message), owner_);
            return false;
        }
        set();
        return true;
    }
    QWidget* owner_;
};

} // namespace

// ---- TfrmBarcodeSet ----

TfrmBarcodeSet::TfrmBarcodeSet(QWidget* owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmBarcodeSet"));
    setWindowTitle(QStringLiteral("条码设置"));
    auto* layout = new QVBoxLayout(this);
    lvBarcode = new QTreeWidget(this);
    lvBarcode->setObjectName(QStringLiteral("lvBarcode"));
    lvBarcode->setRootIsDecorated(false);
    lvBarcode->setHeaderLabels({QStringLiteral("开始编号"), QStringLiteral("结束编号")});
    layout->addWidget(lvBarcode);
    auto* boxes = new QFormLayout;
    edtStart = edit(this, "edtStart");
    edtEnd = edit(this, "edtEnd");
    boxes->addRow(QStringLiteral("开始编号"), edtStart);
    boxes->addRow(QStringLiteral("结束编号"), edtEnd);
    layout->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("添加"), this);
    btnModify = new QPushButton(QStringLiteral("修改"), this);
    btnSave = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : {btnAdd, btnModify, btnSave, btnCancel}) {
        // In a dialog, Enter in a line edit presses an auto-default button; switching that off
        // keeps Enter in the number boxes from adding a range or closing the dialog.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBarcodeSet::btnAddClick);
    connect(btnModify, &QPushButton::clicked, this, &TfrmBarcodeSet::btnModifyClick);
    connect(btnSave, &QPushButton::clicked, this, [this] {
        // The caller reads this flag after the modal run to decide whether to take over Ranges, so
        // it is set before the dialog closes.
        Accepted = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        Accepted = false;
        reject();
    });
    connect(lvBarcode, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing the list in FillList can leave no current item; the boxes then keep their text.
        if (!item)
            return;
        edtStart->setText(item->text(0));
        edtEnd->setText(item->text(1));
    });
    // The arrows show a range in the boxes; Enter goes on to change it there.
    ui::ChooseByKeys(lvBarcode, [this](const QModelIndex&) { FocusField(edtStart); });
}

// The list is filled on show because the caller assigns Ranges after construction, when the
// constructor has already run.
void TfrmBarcodeSet::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    FillList();
}

// Rebuilds the list so that row n shows Ranges[n]. btnModifyClick uses the row as an index into
// Ranges, so the two must keep the same order and length.
void TfrmBarcodeSet::FillList()
{
    lvBarcode->clear();
    for (const counter::TtBas_BarcodeSetRec& r : Ranges)
        lvBarcode->addTopLevelItem(
            new QTreeWidgetItem(QStringList{QString::number(r.nStartNo), QString::number(r.nEndNo)}));
}

// Stops at the first box that is not an integer, after its message. start may already be
// overwritten when end fails, so callers use the values only when this returns true.
bool TfrmBarcodeSet::readBoxes(int& start, int& end)
{
    bool ok = false;
    start = edtStart->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::showMessage(QStringLiteral("开始编号输入错误"), this);
        return false;
    }
    end = edtEnd->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::showMessage(QStringLiteral("结束编号输入错误"), this);
        return false;
    }
    return true;
}

void TfrmBarcodeSet::btnAddClick()
{
    int start = 0, end = 0;
    if (!readBoxes(start, end))
        return;
    // POS and sequence number are not set here; SpeedButton1Click stamps them on the whole list
    // once the dialog is accepted.
    counter::TtBas_BarcodeSetRec r;
    r.nStartNo = start;
    r.nEndNo = end;
    Ranges.push_back(r);
    FillList();
}

void TfrmBarcodeSet::btnModifyClick()
{
    // Without a current item the row becomes -1, which must not reach the index into Ranges below.
    const int row = lvBarcode->currentItem() ? lvBarcode->indexOfTopLevelItem(lvBarcode->currentItem()) : -1;
    if (row < 0) {
        ui::showMessage(QStringLiteral("请选择要修改的记录"), this);
        return;
    }
    int start = 0, end = 0;
    if (!readBoxes(start, end))
        return;
    // Only the two numbers change; the record's other fields stay as loaded.
    Ranges[static_cast<size_t>(row)].nStartNo = start;
    Ranges[static_cast<size_t>(row)].nEndNo = end;
    FillList();
    // FillList replaced all the items, so the edited row has to be made current again. That also
    // refills the boxes from the record, so a typed "0012" comes back as "12".
    lvBarcode->setCurrentItem(lvBarcode->topLevelItem(row));
}

// ---- TfrmSysSet ----

TfrmSysSet::TfrmSysSet(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText), config_(std::make_unique<TConfig>(dmDatabase->ProgramFolder()))
{
    setObjectName(QStringLiteral("frmSysSet"));
    setWindowTitle(titleText);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // The widgets must exist before FormShow, which writes into them without checking for null.
    build();
    counter::TtBas_BarcodeSet ranges(dmDatabase->adoCnn);
    // Loaded even if the range dialog is never opened, because readSettings puts Ranges into every
    // save; an unfilled list would be handed over as no ranges at all.
    ranges.LoadRecords({QStringLiteral(" where nPosNo = :nPosNo order by nSeqNo"), {{"nPosNo", dmDatabase->PosNo}}});
    for (int i = 0; i < ranges.Count(); ++i)
        Ranges.push_back(ranges.Record(i));
    FormShow();
}

TfrmSysSet::~TfrmSysSet() = default;

// Creates the pages and wires the signals without loading values. Where a list's row index is
// loaded and saved as the setting, its items may be extended at the end but not reordered.
void TfrmSysSet::build()
{
    auto* outer = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    outer->addWidget(pages);

    // 常规
    auto* general = new QWidget;
    auto* g = new QFormLayout(general);
    edtFreeDays = edit(general, "edtFreeDays");
    edtPricePerDay = edit(general, "edtPricePerDay");
    edtDayLimit = edit(general, "edtDayLimit");
    edtTicketRate = edit(general, "edtTicketRate");
    chkModifyInput = check(general, QStringLiteral("允许修改充值金额"), "chkModifyInput");
    cbDisType = list(general, "cbDisType",
                     {QStringLiteral("0、取整至元"), QStringLiteral("1、四舍五入至元"), QStringLiteral("2、取整至角"),
                      QStringLiteral("3、四舍五入至角"), QStringLiteral("4、不折算")});
    cbRatioType = list(general, "cbRatioType", {QStringLiteral("0、取最低折扣"), QStringLiteral("1、折上折")});
    edtCostValue = edit(general, "edtCostValue");
    edtInputValue = edit(general, "edtInputValue");
    g->addRow(QStringLiteral("免费保管天数"), edtFreeDays);
    g->addRow(QStringLiteral("天,过期保管费(元/天)"), edtPricePerDay);
    g->addRow(QStringLiteral("退款索赔期限(天)"), edtDayLimit);
    g->addRow(QStringLiteral("洗衣券售价为原价格的(%)"), edtTicketRate);
    g->addRow(chkModifyInput);
    g->addRow(QStringLiteral("折算方案"), cbDisType);
    g->addRow(QStringLiteral("打折方案"), cbRatioType);
    g->addRow(QStringLiteral("消费(元可积一分)"), edtCostValue);
    g->addRow(QStringLiteral("充值(元可积一分)"), edtInputValue);
    auto* flow = new QGroupBox(QStringLiteral("洗衣流程"), general);
    auto* f = new QVBoxLayout(flow);
    f->addWidget(new QLabel(QStringLiteral("本系统洗衣流程可分以下四步，其中送洗、上挂可选。"), flow));
    f->addWidget(new QLabel(QStringLiteral("1、收衣"), flow));
    chkSend = check(flow, QStringLiteral("2、送洗"), "chkSend");
    chkHang = check(flow, QStringLiteral("4、上挂"), "chkHang");
    f->addWidget(chkSend);
    f->addWidget(chkHang);
    f->addWidget(new QLabel(QStringLiteral("5、取衣"), flow));
    g->addRow(flow);
    chkPswMk = check(general, QStringLiteral("是否验证卡密码"), "chkPswMk");
    chkAutoUpdate = check(general, QStringLiteral("自动升级卡"), "chkAutoUpdate");
    sbInit = new QPushButton(QStringLiteral("初始化收银时间"), general);
    sbInit->setObjectName(QStringLiteral("sbInit"));
    g->addRow(chkPswMk);
    g->addRow(chkAutoUpdate);
    g->addRow(sbInit);
    pages->addTab(general, QStringLiteral("常规"));

    // 打印
    auto* print = new QWidget;
    auto* p = new QGridLayout(print);
    // Running grid row of this page, shared by the lambda and all the blocks below; each block
    // must leave it on a free row for the next one.
    int row = 0;
    // Takes the pointer by reference so that it sets the form's member. The label uses the row
    // first, and the increment comes with the box, which spans the remaining three columns.
    const auto textRow = [&](const char* caption, QLineEdit*& e, const char* name) {
        e = edit(print, name);
        p->addWidget(new QLabel(QString::fromUtf8(caption), print), row, 0);
        p->addWidget(e, row++, 1, 1, 3);
    };
    textRow("单据标题", edtTitle, "edtTitle");
    textRow("问候语", edtHello, "edtHello");
    textRow("取衣说明", edtTakeDis, "edtTakeDis");
    textRow("广告1", edtAd1, "edtAd1");
    textRow("广告2", edtAd2, "edtAd2");
    textRow("广告3", edtAd3, "edtAd3");
    textRow("第一联", edtLogo1, "edtLogo1");
    textRow("第二联", edtLogo2, "edtLogo2");
    textRow("第三联", edtLogo3, "edtLogo3");
    cbPrintor =
        list(print, "cbPrintor",
             {QStringLiteral("58mm"), QStringLiteral("88mm"), QStringLiteral("A4打印机"), QStringLiteral("TP75mm"),
              QStringLiteral("自定义"), QStringLiteral("BTP-2001"), QStringLiteral("BTP-2002")});
    sbA4 = new QPushButton(QStringLiteral("设计"), print);
    sbA4->setObjectName(QStringLiteral("sbA4"));
    p->addWidget(new QLabel(QStringLiteral("小票打印机"), print), row, 0);
    p->addWidget(cbPrintor, row, 1);
    p->addWidget(sbA4, row++, 2);
    chkBoxFlag = check(print, QStringLiteral("弹钱箱否"), "chkBoxFlag");
    chkHangNo = check(print, QStringLiteral("挂衣号打印否"), "chkHangNo");
    chkBarcode = check(print, QStringLiteral("条码打印否"), "chkBarcode");
    chkTakeDate = check(print, QStringLiteral("取衣日期"), "chkTakeDate");
    chkCstAndTel = check(print, QStringLiteral("客户信息否"), "chkCstAndTel");
    int col = 0;
    for (QCheckBox* c : {chkBoxFlag, chkHangNo, chkBarcode, chkTakeDate, chkCstAndTel}) {
        p->addWidget(c, row, col++);
        // Four boxes fill a row. The fifth starts the next one, so the loop ends with col at 1.
        if (col == 4) {
            col = 0;
            ++row;
        }
    }
    // Leaves the row that the fifth box began; without it the first copy-count label would land on
    // the same row.
    ++row;
    // Each entry holds the address of a form member, so the loop below can create the box and
    // store its pointer in one place. A new copy count needs a line here besides its load and
    // save.
    const struct {
        const char* caption;
        QLineEdit** box;
        const char* name;
    } copies[] = {{"收衣打印", &edtRecPrints, "edtRecPrints"},       {"取衣打印", &edtTakePrints, "edtTakePrints"},
                  {"撤单打印", &edtCancels, "edtCancels"},           {"退赔打印", &edtReturnPrints, "edtReturnPrints"},
                  {"售券打印", &edtTicketPrints, "edtTicketPrints"}, {"发卡打印", &edtNewCards, "edtNewCards"},
                  {"充值打印", &edtCardInputs, "edtCardInputs"},     {"补卡打印", &edtReissues, "edtReissues"}};
    // The loop over the ticks ended at column 1, so the count starts afresh.
    col = 0;
    for (const auto& c : copies) {
        *c.box = edit(print, c.name);
        p->addWidget(new QLabel(QString::fromUtf8(c.caption), print), row, col);
        p->addWidget(*c.box, row, col + 1);
        col += 2;
        // Each label and box take two columns, so two pairs make a row. The eight entries fill
        // four rows exactly, and the last one already moves on to a free row.
        if (col == 4) {
            col = 0;
            ++row;
        }
    }
    cbPosPrinter = list(print, "cbPosPrinter", {});
    cbReportPrinter = list(print, "cbReportPrinter", {});
    p->addWidget(new QLabel(QStringLiteral("小票打印机名称"), print), row, 0);
    p->addWidget(cbPosPrinter, row++, 1, 1, 3);
    p->addWidget(new QLabel(QStringLiteral("报表打印机名称"), print), row, 0);
    p->addWidget(cbReportPrinter, row++, 1, 1, 3);
    chkService = check(print, QStringLiteral("打印服务名称"), "chkService");
    chkShowPrint = check(print, QStringLiteral("继续打印提示"), "chkShowPrint");
    p->addWidget(chkService, row, 0);
    p->addWidget(chkShowPrint, row++, 1);
    cbDrawerPort = list(print, "cbDrawerPort", {});
    p->addWidget(new QLabel(QStringLiteral("端口名称"), print), row, 0);
    p->addWidget(cbDrawerPort, row++, 1);
    pages->addTab(print, QStringLiteral("打印"));

    // 编号
    auto* numbers = new QWidget;
    auto* n = new QVBoxLayout(numbers);
    auto* orders = new QGroupBox(QStringLiteral("交易单号"), numbers);
    auto* o = new QFormLayout(orders);
    edtExPrefix = edit(orders, "edtExPrefix");
    edtSuffixLong = edit(orders, "edtSuffixLong");
    edtSuffixStart = edit(orders, "edtSuffixStart");
    chkHandwork = check(orders, QStringLiteral("手工输入交易单号"), "chkHandwork");
    o->addRow(QStringLiteral("前缀"), edtExPrefix);
    o->addRow(QStringLiteral("后缀长度"), edtSuffixLong);
    o->addRow(QStringLiteral("后缀起始号"), edtSuffixStart);
    o->addRow(chkHandwork);
    n->addWidget(orders);
    auto* refunds = new QGroupBox(QStringLiteral("退赔单号"), numbers);
    auto* r = new QFormLayout(refunds);
    edtRefundPrefix = edit(refunds, "edtRefundPrefix");
    edtRefundSuff = edit(refunds, "edtRefundSuff");
    edtRefundStart = edit(refunds, "edtRefundStart");
    r->addRow(QStringLiteral("前缀"), edtRefundPrefix);
    r->addRow(QStringLiteral("后缀长度"), edtRefundSuff);
    r->addRow(QStringLiteral("后缀起始号"), edtRefundStart);
    n->addWidget(refunds);
    upperCase(edtExPrefix);
    upperCase(edtRefundPrefix);
    auto* tags = new QGroupBox(QStringLiteral("衣物编号"), numbers);
    auto* t = new QGridLayout(tags);
    rbByDoc = new QRadioButton(QStringLiteral("依据交易单号流水编号"), tags);
    rbBarcode = new QRadioButton(QStringLiteral("条码"), tags);
    // Radio buttons exclude each other within one parent widget. This separate parent lets one of
    // the two numbering forms stay chosen independently of the choice between document number and
    // barcode.
    auto* modes = new QWidget(tags);
    auto* m = new QHBoxLayout(modes);
    rbType0 = new QRadioButton(QStringLiteral("交易单号+序号"), modes);
    rbType1 = new QRadioButton(QStringLiteral("交易单号+衣物件数+序号"), modes);
    m->addWidget(rbType0);
    m->addWidget(rbType1);
    m->addWidget(new QLabel(QStringLiteral("EX0001-01"), modes));
    edtClothesPrefix = edit(tags, "edtClothesPrefix");
    upperCase(edtClothesPrefix);
    edtClothesSuff = edit(tags, "edtClothesSuff");
    SpeedButton1 = new QPushButton(QStringLiteral("添加明细"), tags);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    t->addWidget(rbByDoc, 0, 0);
    t->addWidget(modes, 0, 1, 1, 3);
    t->addWidget(rbBarcode, 1, 0);
    t->addWidget(new QLabel(QStringLiteral("前缀"), tags), 1, 1);
    t->addWidget(edtClothesPrefix, 1, 2);
    t->addWidget(new QLabel(QStringLiteral("条码后缀长度"), tags), 2, 1);
    t->addWidget(edtClothesSuff, 2, 2);
    t->addWidget(SpeedButton1, 2, 3);
    n->addWidget(tags);
    chkSeqNoM1 = check(numbers, QStringLiteral("衣物编号使用M1卡"), "chkSeqNoM1");
    n->addWidget(chkSeqNoM1);
    n->addStretch();
    pages->addTab(numbers, QStringLiteral("编号"));

    // 外设
    auto* devices = new QWidget;
    auto* d = new QVBoxLayout(devices);
    auto* shops = new QFormLayout;
    cbFreeFlag = list(devices, "cbFreeFlag",
                      {QStringLiteral("不允许异店卡消费"), QStringLiteral("不允许异店卡赠送金额消费"),
                       QStringLiteral("允许异店卡赠送金额消费")});
    shops->addRow(QStringLiteral("异店卡"), cbFreeFlag);
    d->addLayout(shops);
    chkDisplay = check(devices, QStringLiteral("是否使用客显屏"), "chkDisplay");
    d->addWidget(chkDisplay);
    auto* display = new QGroupBox(QStringLiteral("客显屏"), devices);
    auto* dl = new QFormLayout(display);
    cbDisplayCom = list(display, "cbDisplayCom", comPorts());
    cbDisplayRate = list(display, "cbDisplayRate",
                         {QStringLiteral("300"), QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                          QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                          QStringLiteral("57600"), QStringLiteral("115200")});
    // Editable, so a stored or wanted rate outside the list can be shown and typed; readSettings
    // therefore has to check that the text is an integer.
    cbDisplayRate->setEditable(true);
    cbStandard =
        list(display, "cbStandard", {QStringLiteral("LAN POS"), QStringLiteral("DIY POS"), QStringLiteral("POS7300")});
    SpeedButton2 = new QPushButton(QStringLiteral("测试"), display);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    dl->addRow(QStringLiteral("客显端口"), cbDisplayCom);
    dl->addRow(QStringLiteral("波特率"), cbDisplayRate);
    dl->addRow(QStringLiteral("型号"), cbStandard);
    dl->addRow(SpeedButton2);
    d->addWidget(display);
    chkLabel = check(devices, QStringLiteral("是否打印标签"), "chkLabel");
    d->addWidget(chkLabel);
    auto* label = new QGroupBox(QStringLiteral("标签"), devices);
    grpLabel = label;
    auto* ll = new QFormLayout(label);
    cbComType =
        list(label, "cbComType",
             {QStringLiteral("并口"), QStringLiteral("串口"), QStringLiteral("USB接口"), QStringLiteral("打印驱动")});
    cbAddress = list(label, "cbAddress", {QStringLiteral("$378"), QStringLiteral("$278")});
    cbComPort = list(label, "cbComPort", comPorts());
    cbBaud = list(label, "cbBaud",
                  {QStringLiteral("2400"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
    cbLabelPrinter = list(label, "cbLabelPrinter", {});
    edtLabelTitle = edit(label, "edtLabelTitle");
    chkIsTitle = check(label, QStringLiteral("打印标题"), "chkIsTitle");
    chkIsBarcode = check(label, QStringLiteral("打印条码"), "chkIsBarcode");
    chkIsClothesName = check(label, QStringLiteral("打印衣物名称"), "chkIsClothesName");
    chkHookNoLabel = check(label, QStringLiteral("打印挂衣号"), "chkHookNoLabel");
    ll->addRow(QStringLiteral("端口类型"), cbComType);
    ll->addRow(QStringLiteral("并口地址"), cbAddress);
    ll->addRow(QStringLiteral("端 口 号"), cbComPort);
    ll->addRow(QStringLiteral("波 特 率"), cbBaud);
    ll->addRow(QStringLiteral("打 印 机"), cbLabelPrinter);
    ll->addRow(QStringLiteral("标    题"), edtLabelTitle);
    auto* labelChecks = new QHBoxLayout;
    for (QCheckBox* c : {chkIsTitle, chkIsBarcode, chkIsClothesName, chkHookNoLabel})
        labelChecks->addWidget(c);
    ll->addRow(labelChecks);
    d->addWidget(label);
    d->addStretch();
    pages->addTab(devices, QStringLiteral("外设"));

    auto* bottom = new QHBoxLayout;
    chkCardCenter = check(this, QStringLiteral("网络版否"), "chkCardCenter");
    btnSave = new QPushButton(QStringLiteral("确定"), this);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Keeps Enter in any of the line edits from saving or closing the form.
    btnSave->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    bottom->addWidget(chkCardCenter);
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnClose);
    outer->addLayout(bottom);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (MayDropWork())
            reject();
    });
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmSysSet::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TfrmSysSet::SpeedButton2Click);
    connect(sbInit, &QPushButton::clicked, this, &TfrmSysSet::sbInitClick);
    connect(sbA4, &QPushButton::clicked, this, &TfrmSysSet::sbA4Click);
    // Only rows 2 (A4) and 4 (custom) have a layout to design. The signal comes only when the row
    // changes, so LoadPrintSet also sets the button itself.
    connect(cbPrintor, &QComboBox::currentIndexChanged, this, [this](int i) { sbA4->setEnabled(i == 2 || i == 4); });
    connect(chkLabel, &QCheckBox::toggled, grpLabel, &QWidget::setEnabled);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so loading the
    // stored type does not run the handler.
    connect(cbComType, &QComboBox::activated, this, &TfrmSysSet::cbComTypeChange);
}

void TfrmSysSet::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // The snapshot belongs to the first show, when the constructor has filled all the boxes.
    // Taking it again on a later show would count edits made so far as unchanged.
    if (!shown_) {
        pages->setCurrentIndex(0);
        opened_.Take(*this);
    }
    shown_ = true;
}

// True when the form may close: nothing has changed, or the user agrees to drop the changes.
bool TfrmSysSet::MayDropWork()
{
    // The ranges are edited in another dialog and kept in a vector, so they have a flag of their
    // own beside the comparison of this form.
    const bool changed = rangesChanged_ || opened_.Changed(*this);
    return !changed || ui::askDefaultNo(QStringLiteral("放弃修改?"), this);
}

void TfrmSysSet::LoadGeneralSet()
{
    counter::TtSys_GeneralSet rows(dmDatabase->adoCnn);
    rows.LoadRecords();
    // The values set here serve a shop without a stored row; a stored row replaces the record as a
    // whole. It stays in a member because readSettings starts from it to carry the fields that
    // have no box.
    general_ = {};
    general_.nDayLimit = 1;
    general_.nSend = general_.nCheck = general_.nHang = 1;
    if (rows.Count() > 0)
        general_ = rows.Record(0);
    const counter::TtSys_GeneralSetRec& g = general_;
    edtFreeDays->setText(QString::number(g.nFreeDays));
    // Money is shown with two places, so 0.5 reads "0.50".
    edtPricePerDay->setText(QString::number(g.cPricePerDay.toDouble(), 'f', 2));
    edtDayLimit->setText(QString::number(g.nDayLimit));
    edtTicketRate->setText(QString::number(g.fTicketRate, 'f', 2));
    chkModifyInput->setChecked(g.nModifyInput == 1);
    cbDisType->setCurrentIndex(g.nDisType);
    cbRatioType->setCurrentIndex(g.nRatioType);
    // Shown in the shortest form, unlike the prices above: 10 reads "10" and 1.5 reads "1.5".
    edtCostValue->setText(QString::number(g.cCostValue.toDouble()));
    edtInputValue->setText(QString::number(g.cInputValue.toDouble()));
    chkSend->setChecked(g.nSend == 1);
    chkHang->setChecked(g.nHang == 1);
}

void TfrmSysSet::LoadPrintSet()
{
    counter::TtSys_PrintSet rows(dmDatabase->adoCnn);
    rows.LoadRecords();
    counter::TtSys_PrintSetRec p;
    // Without a stored row no printer type is selected, and the design button is off as well.
    p.nPrintor = -1;
    if (rows.Count() > 0)
        p = rows.Record(0);
    edtTitle->setText(p.sTitle);
    edtHello->setText(p.sHello);
    edtTakeDis->setText(p.sTakeDis);
    edtAd1->setText(p.sAd1);
    edtAd2->setText(p.sAd2);
    edtAd3->setText(p.sAd3);
    edtLogo1->setText(p.sLogo1);
    edtLogo2->setText(p.sLogo2);
    edtLogo3->setText(p.sLogo3);
    cbPrintor->setCurrentIndex(p.nPrintor);
    // Needed beside the signal handler: the list already stands on row 0 after it is built, so
    // loading a stored 0 changes nothing and emits no signal.
    sbA4->setEnabled(p.nPrintor == 2 || p.nPrintor == 4);
    chkBoxFlag->setChecked(p.nBoxFlag == 1);
    chkHangNo->setChecked(p.nHangNo == 1);
    chkBarcode->setChecked(p.nBarcode == 1);
    chkTakeDate->setChecked(p.nTakeDate == 1);
    chkCstAndTel->setChecked(p.nCstAndTel == 1);
    edtRecPrints->setText(QString::number(p.nRecPrints));
    edtTakePrints->setText(QString::number(p.nTakePrints));
    edtCancels->setText(QString::number(p.nCancels));
    edtReturnPrints->setText(QString::number(p.nReturnPrints));
    edtTicketPrints->setText(QString::number(p.nTicketPrints));
    edtNewCards->setText(QString::number(p.nNewCards));
    edtCardInputs->setText(QString::number(p.nCardInputs));
    edtReissues->setText(QString::number(p.nReissues));
}

void TfrmSysSet::LoadDocSet()
{
    counter::TtSys_DocSet rows(dmDatabase->adoCnn);
    rows.LoadRecords();
    counter::TtSys_DocSetRec d;
    // Starting values for a shop without a stored row: orders begin with prefix AA, refunds with
    // RF, each with suffix length 5 and start number 1.
    d.sEXPrefix = QStringLiteral("AA");
    d.nSuffixLong = 5;
    d.nSuffixStart = 1;
    d.sRefundPrefix = QStringLiteral("RF");
    d.nRefundSuff = 5;
    d.nRefundStart = 1;
    d.nClothesSuff = 1;
    if (rows.Count() > 0)
        d = rows.Record(0);
    edtExPrefix->setText(d.sEXPrefix);
    edtSuffixLong->setText(QString::number(d.nSuffixLong));
    edtSuffixStart->setText(QString::number(d.nSuffixStart));
    chkHandwork->setChecked(d.nHandwork == 1);
    edtRefundPrefix->setText(d.sRefundPrefix);
    edtRefundSuff->setText(QString::number(d.nRefundSuff));
    edtRefundStart->setText(QString::number(d.nRefundStart));
    (d.nClotherType == 1 ? rbBarcode : rbByDoc)->setChecked(true);
    (d.nType1 == 1 ? rbType1 : rbType0)->setChecked(true);
    edtClothesPrefix->setText(d.sClothesPrefix);
    edtClothesSuff->setText(QString::number(d.nClothesSuff));
}

void TfrmSysSet::LoadIoSet()
{
    counter::TtSys_IOSet rows(dmDatabase->adoCnn);
    // These settings belong to one POS, unlike the general, print and document settings, which are
    // read without a condition.
    rows.LoadRecords({QStringLiteral(" where nPosNo=:nPosNo"), {{"nPosNo", dmDatabase->PosNo}}});
    // Kept in a member since the card reader fields have no box here and readSettings copies them
    // from it.
    io_ = {};
    io_.nICRate = 300;
    // An index of -1 leaves the box without a selection, here and for the display model.
    io_.nFreeFlag = -1;
    io_.nDisplayRate = 300;
    io_.nStandard = -1;
    if (rows.Count() > 0)
        io_ = rows.Record(0);
    cbFreeFlag->setCurrentIndex(io_.nFreeFlag);
    chkDisplay->setChecked(io_.nDisplayMk == 1);
    cbDisplayCom->setCurrentIndex(io_.nDisplayCom);
    // Set as text, not by index, so a rate missing from the list still appears.
    cbDisplayRate->setCurrentText(QString::number(io_.nDisplayRate));
    cbStandard->setCurrentIndex(io_.nStandard);
}

QStringList TfrmSysSet::ListWindowsPrinters() const { return printers::installedPrinterNames(); }

// Fills every box from its source. It is called by the constructor, not by a show event, so
// showing the form again does not overwrite edits.
void TfrmSysSet::FormShow()
{
    LoadGeneralSet();
    LoadPrintSet();
    LoadDocSet();
    LoadIoSet();
    pages->setCurrentIndex(0);
    const QStringList printerNames = ListWindowsPrinters();
    for (QComboBox* c : {cbPosPrinter, cbReportPrinter, cbLabelPrinter}) {
        c->clear();
        c->addItems(printerNames);
        // Filling an empty combo box selects its first item; resetting it keeps a printer nobody
        // chose from being saved.
        c->setCurrentIndex(-1);
    }
    // A stored printer the machine does not list now (switched off, or a
    // file target) stays offered, so a save keeps it.
    const auto choose = [](QComboBox* c, const QString& stored) {
        if (!stored.isEmpty() && c->findText(stored) < 0)
            c->addItem(stored);
        // With nothing stored the search finds no entry and the box stays unselected.
        c->setCurrentIndex(c->findText(stored));
    };
    choose(cbPosPrinter, config_->ReadPosPrinter());
    choose(cbReportPrinter, config_->ReadReportPrinter());
    TConfigRec label;
    config_->ReadLabelSettings(label);
    chkLabel->setChecked(label.IsPrintLabel == 1);
    // The toggled signal does not come when the box is unticked already, so the group is switched
    // here explicitly.
    grpLabel->setEnabled(label.IsPrintLabel == 1);
    cbComType->setCurrentIndex(label.ComType);
    cbAddress->setCurrentIndex(label.Address);
    cbComPort->setCurrentIndex(label.ComPort);
    // The label rate is stored as a number and so looked up by its text, while type, address and
    // port are stored as row indexes.
    cbBaud->setCurrentIndex(cbBaud->findText(QString::number(label.Baud)));
    choose(cbLabelPrinter, label.LabelPrintName);
    edtLabelTitle->setText(label.Title);
    chkIsTitle->setChecked(label.IsTitle == 1);
    chkIsBarcode->setChecked(label.IsBarcode == 1);
    chkIsClothesName->setChecked(label.IsClothesName == 1);
    chkHookNoLabel->setChecked(label.HookNo == 1);
    chkService->setChecked(config_->ReadService() == 1);
    chkPswMk->setChecked(config_->ReadPswMk() == 1);
    const QString drawerPort = config_->ReadDrawerPort();
    cbDrawerPort->clear();
    cbDrawerPort->addItems(DrawerPortChoices(drawerPort));
    // MatchFixedString ignores case, in step with the comparison in DrawerPortChoices.
    cbDrawerPort->setCurrentIndex(cbDrawerPort->findText(drawerPort, Qt::MatchFixedString));
    chkShowPrint->setChecked(dmDatabase->ReadShowPrint() == 1);
    chkCardCenter->setChecked(dmDatabase->ReadCardCenter() == 1);
    chkAutoUpdate->setChecked(dmDatabase->ReadAutoUpdate() == 1);
    chkSeqNoM1->setChecked(dmDatabase->ReadSeqNoM1() == 1);
    // Stays false when the rights query fails, so the button for resetting the cashier date is
    // hidden unless the right was confirmed.
    bool mayReset = false;
    RunShowingDbError([&] { mayReset = HasRight(dmDatabase->OperatorRoleID, FunctionNo::ClockOverride); });
    sbInit->setVisible(mayReset);
}

// Checks all the numbers first, then copies the ticks, lists and texts. On false, s may be partly
// filled and must be dropped; the form itself is not changed.
bool TfrmSysSet::readSettings(TShopSettings& s)
{
    Parser p(this);
    counter::TtSys_GeneralSetRec& g = s.general;
    g = general_; // nCheck is not shown: saved as loaded
    counter::TtSys_PrintSetRec& pr = s.print;
    counter::TtSys_DocSetRec& d = s.doc;
    const bool barcode = rbBarcode->isChecked();
    // The chain stops at the first failing box, so the user sees one message at a time, in this
    // order.
    if (!p.integer(edtFreeDays, g.nFreeDays, "免费保管天数错误") ||
        !p.amount(edtPricePerDay, g.cPricePerDay, "保管费输入错误") ||
        !p.integer(edtDayLimit, g.nDayLimit, "退款索赔期限输入错误") ||
        !p.decimal(edtTicketRate, g.fTicketRate, "洗衣券比率输入错误") ||
        !p.decimal(edtCostValue, g.cCostValue, "消费积分输入错误") ||
        !p.decimal(edtInputValue, g.cInputValue, "充值积分输入错误") ||
        !p.integer(edtRecPrints, pr.nRecPrints, "收衣打印输入错误") ||
        !p.integer(edtTakePrints, pr.nTakePrints, "取衣打印输入错误") ||
        !p.integer(edtCancels, pr.nCancels, "撤单打印输入错误") ||
        !p.integer(edtReturnPrints, pr.nReturnPrints, "退陪打印输入错误") ||
        !p.integer(edtTicketPrints, pr.nTicketPrints, "售券打印输入错误") ||
        !p.integer(edtNewCards, pr.nNewCards, "发卡打印输入错误") ||
        !p.integer(edtCardInputs, pr.nCardInputs, "充值打印输入错误") ||
        !p.integer(edtReissues, pr.nReissues, "被卡打印输入错误") ||
        !p.integer(edtSuffixLong, d.nSuffixLong, "交易单号后缀长度输入错误") ||
        !p.integer(edtSuffixStart, d.nSuffixStart, "交易单号后缀起始号输入错误") ||
        !p.integer(edtRefundSuff, d.nRefundSuff, "退陪单号后缀长度输入错误") ||
        !p.integer(edtRefundStart, d.nRefundStart, "退赔单号后缀起始号输入错误"))
        return false;
    // The suffix length counts only for barcodes; in the other mode a bad text there does not
    // block the save, and 0 is stored below.
    if (barcode && !p.integer(edtClothesSuff, d.nClothesSuff, "条码后缀长度输入错误"))
        return false;
    // Parsed into a local first, because the record takes it only when the display is ticked. The
    // text must be an integer even when it is not.
    int displayRate = 0;
    if (!p.plainInteger(cbDisplayRate->currentText(), displayRate))
        return false;

    g.nModifyInput = ticked(chkModifyInput);
    g.nDisType = cbDisType->currentIndex();
    g.nRatioType = cbRatioType->currentIndex();
    g.nSend = ticked(chkSend);
    g.nHang = ticked(chkHang);

    pr.nPrintor = cbPrintor->currentIndex();
    pr.nBarcode = ticked(chkBarcode);
    pr.nHangNo = ticked(chkHangNo);
    pr.nTakeDate = ticked(chkTakeDate);
    pr.nCstAndTel = ticked(chkCstAndTel);
    pr.sTitle = edtTitle->text();
    pr.sHello = edtHello->text();
    pr.sTakeDis = edtTakeDis->text();
    pr.sAd1 = edtAd1->text();
    pr.sAd2 = edtAd2->text();
    pr.sAd3 = edtAd3->text();
    pr.sLogo1 = edtLogo1->text();
    pr.sLogo2 = edtLogo2->text();
    pr.sLogo3 = edtLogo3->text();
    pr.nBoxFlag = ticked(chkBoxFlag);
    pr.nKeepCards = 0;

    // Capitalised again because the handler on the box covers typed text only; a prefix loaded in
    // small letters reaches this line unchanged.
    d.sEXPrefix = edtExPrefix->text().toUpper();
    d.nHandwork = ticked(chkHandwork);
    d.sRefundPrefix = edtRefundPrefix->text().toUpper();
    d.nClotherType = barcode ? 1 : 0;
    // The numbering form applies only to numbers made from the order. With barcodes chosen 0 is
    // stored even if rbType1 is checked; otherwise rbType1 gives 1 and rbType0 gives 0.
    d.nType1 = barcode ? 0 : (rbType1->isChecked() ? 1 : 0);
    d.sClothesPrefix = barcode ? edtClothesPrefix->text().toUpper() : QString();
    if (!barcode)
        d.nClothesSuff = 0;
    d.nClotherStart = 0;

    counter::TtSys_IOSetRec& io = s.io;
    io = io_; // the card reader is set elsewhere: written back as loaded
    io.nPosNo = dmDatabase->PosNo;
    // With this flag at 1, port, rate and type are stored as 0 instead of the loaded values.
    if (io.nICMk == 1)
        io.nICCom = io.nICRate = io.nICType = 0;
    io.nFreeFlag = cbFreeFlag->currentIndex();
    io.nDisplayMk = ticked(chkDisplay);
    // An unticked display stores zeros for port, rate and model. At the next opening the form then
    // shows COM1, a rate of "0" and the first model; that "0" passes the integer check.
    io.nDisplayCom = io.nDisplayMk ? cbDisplayCom->currentIndex() : 0;
    io.nDisplayRate = io.nDisplayMk ? displayRate : 0;
    io.nStandard = io.nDisplayMk ? cbStandard->currentIndex() : 0;
    s.ranges = Ranges;
    return true;
}

// Saves in steps and returns true only when all are done. Each early return leaves the form open
// with its values, so the user can correct them and save again.
bool TfrmSysSet::btnSaveClick()
{
    TShopSettings s;
    // Nothing has been written yet at this point, so one bad box leaves all stored settings as
    // they were.
    if (!readSettings(s))
        return false;
    TdmDatabase& dm = *dmDatabase;
    if (!SaveShopSettings(dm.adoCnn, dm.PosNo, s))
        return false; // its message has been shown; the form keeps its values
    TConfigRec label;
    // The record is read first and then overwritten field by field, so a field without a box on
    // this form goes back with its stored value.
    config_->ReadLabelSettings(label);
    label.IsPrintLabel = ticked(chkLabel);
    label.ComType = cbComType->currentIndex();
    label.Address = cbAddress->currentIndex();
    label.ComPort = cbComPort->currentIndex();
    // An unselected rate is stored as 0. FormShow finds no "0" in the list and leaves the box
    // unselected again.
    label.Baud = cbBaud->currentIndex() >= 0 ? cbBaud->currentText().toInt() : 0;
    // Both row and name are stored, but FormShow selects by name: the row shifts when printers are
    // installed or removed.
    label.PrintType = cbLabelPrinter->currentIndex();
    label.LabelPrintName = cbLabelPrinter->currentText();
    label.Title = edtLabelTitle->text();
    label.IsTitle = ticked(chkIsTitle);
    label.IsBarcode = ticked(chkIsBarcode);
    label.IsClothesName = ticked(chkIsClothesName);
    label.HookNo = ticked(chkHookNoLabel);
    config_->WriteLabelSettings(label);
    config_->WritePosPrinter(cbPosPrinter->currentText());
    config_->WriteReportPrinter(cbReportPrinter->currentText());
    config_->WriteService(ticked(chkService));
    config_->WritePswMk(ticked(chkPswMk));
    config_->WriteDrawerPort(cbDrawerPort->currentText());
    // Reloads the shared settings so the running program works with the saved values. A failure
    // here keeps the form open, although the database and the configuration above are already
    // written.
    if (!RunShowingDbError([&] { dm.LoadAllSettings(); }))
        return false;
    dm.WriteShowPrint(ticked(chkShowPrint));
    dm.WriteCardCenter(ticked(chkCardCenter));
    dm.WriteAutoUpdate(ticked(chkAutoUpdate));
    dm.WriteSeqNoM1(ticked(chkSeqNoM1));
    ui::showMessage(QStringLiteral("保存成功"), this);
    accept();
    return true;
}

void TfrmSysSet::SpeedButton1Click()
{
    // Read into a local list first, so a failed query leaves Ranges as it was and the dialog does
    // not open.
    std::vector<counter::TtBas_BarcodeSetRec> stored;
    if (!RunShowingDbError([&] {
            counter::TtBas_BarcodeSet ranges(dmDatabase->adoCnn);
            ranges.LoadRecords(
                {QStringLiteral(" where nPosNo = :nPosNo order by nSeqNo"), {{"nPosNo", dmDatabase->PosNo}}});
            for (int i = 0; i < ranges.Count(); ++i)
                stored.push_back(ranges.Record(i));
        }))
        return;
    Ranges = stored;
    TfrmBarcodeSet dlg(this);
    // The dialog works on its own copy; cancelling it leaves this form's list alone.
    dlg.Ranges = Ranges;
    ui::execModal(dlg);
    if (!dlg.Accepted)
        return;
    Ranges = dlg.Ranges;
    // Accepting counts as a change even if the ranges are the same. They reach the database only
    // when this form is saved.
    rangesChanged_ = true;
    int seq = 0;
    // Renumbers the whole list from 1 in its shown order, so three ranges get 1, 2 and 3. Loading
    // sorts by this number, which brings the order back, and new records get their POS here.
    for (counter::TtBas_BarcodeSetRec& r : Ranges) {
        r.nPosNo = dmDatabase->PosNo;
        r.nSeqNo = ++seq;
    }
}

// Tries the display with the port, rate and model now in the boxes, before any save.
void TfrmSysSet::SpeedButton2Click()
{
    dmDatabase->nDisplayCom = cbDisplayCom->currentIndex();
    dmDatabase->nDisplayRate = cbDisplayRate->currentText().toInt();
    // The first value is fixed at 1, so the test does not depend on the tick for using a display.
    // Only row 1 of the model list gives 1 as the second value; the other rows, or none, give 0.
    const custscreen::DisplayChoice choice{1, cbStandard->currentIndex() == 1 ? 1 : 0};
    custscreen::ClearChosenDisplay(choice);
    custscreen::ShowPriceOnChosenDisplay(choice, QStringLiteral("0000000000"));
}

// Sets the stored date of this POS in tSal_MoneyBox to today at midnight, at once and
// independently of the save button; cancelling the form does not undo it.
void TfrmSysSet::sbInitClick()
{
    db::Connection& c = dmDatabase->adoCnn;
    bool ok = false;
    QString cause;
    try {
        db::Transaction tx(c);
        c.exec(QStringLiteral("update tSal_MoneyBox set dtYmd=:dtYmd where nPosNo=:nPosNo"),
               {{"dtYmd", QDateTime(QDate::currentDate(), QTime(0, 0))}, {"nPosNo", dmDatabase->PosNo}});
        // A commit can fail by returning false as well as by an exception. Both ways leave ok
        // false and a text in cause, so one message at the end serves both.
        ok = tx.commit();
        if (!ok)
            cause = tx.failure();
    } catch (const db::Error& e) {
        // Set again because the exception may come after ok was assigned.
        ok = false;
        cause = e.text();
    }
    ui::showMessage(ok ? QStringLiteral("更新成功") : db::failureMessage(QStringLiteral("更新失败"), cause), this);
}

void TfrmSysSet::sbA4Click()
{
    TfrmReportSetting dlg(dmDatabase->ProgramFolder(), this);
    // The button is enabled for rows 2 and 4 only, so the dialog receives one of these two. It is
    // the row selected now, even if not saved yet.
    dlg.DesignStyle = cbPrintor->currentIndex();
    ui::execModal(dlg);
}

// Enables just the boxes that fit the port type: row 0 (parallel) the address, row 1 (serial) port
// and rate, row 3 (driver) the printer. Row 2 (USB) needs none of them, so all four are off.
void TfrmSysSet::cbComTypeChange()
{
    const int kind = cbComType->currentIndex();
    cbAddress->setEnabled(kind == 0);
    cbComPort->setEnabled(kind == 1);
    cbBaud->setEnabled(kind == 1);
    cbLabelPrinter->setEnabled(kind == 3);
}
