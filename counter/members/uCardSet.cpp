/*
 * Edits the card reader settings of one POS and tries the readers out. The first show loads the
 * rows kept for this shop and POS, one per reader type: nType 0 magnetic, 1 contact IC, 2 M1.
 * Saving replaces them with three new rows in one transaction and then passes the M1 choices on to
 * CardCfg. The test buttons work from what the boxes show at that moment, saved or not, through
 * the card device the counter itself uses. Ports and models are kept as list positions, so the
 * order of the list entries is part of the stored data.
 */
#include "counter/members/uCardSet.h"

#include "counter/cards/uCardLibraries.h"
#include "counter/cards/uCardReaders.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uSysCardCfg.h"
#include "counter/members/uCardFormKit.h"
#include "counter/tables/uSystCardUse.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace counter {

namespace {

// Position 0 is COM1 and position 7 is COM8; the rows store the position, not the name.
QStringList comPorts()
{
    QStringList ports;
    for (int i = 1; i <= 8; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    return ports;
}

// Null when no card device is set or when it is of another class, so each caller has to test the
// result.
TCardReaders* readers() { return dynamic_cast<TCardReaders*>(TtCst_Card::CardDevice()); }

// The key text is the prefix, when install settings are present, followed by the suffix. It is put
// together anew at each test, so it follows the current settings.
QString mifareKey()
{
    TdmDatabase& dm = *dmDatabase;
    return (dm.Install ? dm.Install->CardKeyPrefix() : QString()) + dm.GetM1KeySuffix();
}

void dataBox(const QString& text, QWidget* parent)
{
    ui::messageBox(QStringLiteral("数据信息"), text, ui::Buttons::Ok, ui::Icon::Information, parent);
}

} // namespace

TfrmCardSet::TfrmCardSet(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmCardSet"));
    setWindowTitle(QStringLiteral("读卡器设置"));
    auto combo = [](const QString& name, const QStringList& items) {
        auto* c = new QComboBox;
        c->setObjectName(name);
        c->addItems(items);
        return c;
    };
    cbICCom = combo(QStringLiteral("cbICCom"), comPorts());
    // The position is stored as nMacType: 0 for SLE4442, 1 for SLE4428. A new chip type belongs at
    // the end, or existing rows would change their meaning.
    ICType = combo(QStringLiteral("ICType"), {QStringLiteral("SLE4442"), QStringLiteral("SLE4428")});
    cbICRate =
        combo(QStringLiteral("cbICRate"), {"300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    // Lets a rate outside the list be typed, and lets FormShow show a stored one: setCurrentText
    // on a list that is not editable ignores a text it does not contain.
    cbICRate->setEditable(true);
    chkIC = new QCheckBox(QStringLiteral("启用否"));
    SpeedButton1 = NewButton(this, QStringLiteral("测试"), QStringLiteral("SpeedButton1"));
    auto* ic = new QGroupBox(QStringLiteral("接触式IC卡"));
    auto* icGrid = new QGridLayout(ic);
    icGrid->addWidget(new QLabel(QStringLiteral("IC卡端口")), 0, 0);
    icGrid->addWidget(cbICCom, 0, 1);
    icGrid->addWidget(new QLabel(QStringLiteral("芯片类型")), 1, 0);
    icGrid->addWidget(ICType, 1, 1);
    icGrid->addWidget(new QLabel(QStringLiteral("波特率")), 2, 0);
    icGrid->addWidget(cbICRate, 2, 1);
    icGrid->addWidget(chkIC, 3, 0);
    icGrid->addWidget(SpeedButton1, 3, 1);
    chkCard = new QCheckBox(QStringLiteral("磁卡启用否"));
    cbM1Port = combo(QStringLiteral("cbM1Port"), comPorts());
    cbCardMach = combo(QStringLiteral("cbCardMach"),
                       {QStringLiteral("系统自带读卡器"), QStringLiteral("USB读卡器"), QStringLiteral("其它")});
    // No reader is chosen until a row or the user picks one. The position selects the branch in
    // sb1Click, where -1 matches none and the test does nothing.
    cbCardMach->setCurrentIndex(-1);
    chkM1 = new QCheckBox(QStringLiteral("启用否"));
    chkUsb = new QCheckBox(QStringLiteral("HID设备"));
    chkCardPsw = new QCheckBox(QStringLiteral("一卡一密"));
    sb1 = NewButton(this, QStringLiteral("测试"), QStringLiteral("sb1"));
    auto* m1 = new QGroupBox(QStringLiteral("M1卡"));
    auto* m1Grid = new QGridLayout(m1);
    m1Grid->addWidget(new QLabel(QStringLiteral("端口号")), 0, 0);
    m1Grid->addWidget(cbM1Port, 0, 1);
    m1Grid->addWidget(chkUsb, 0, 2);
    m1Grid->addWidget(new QLabel(QStringLiteral("读卡器")), 1, 0);
    m1Grid->addWidget(cbCardMach, 1, 1);
    m1Grid->addWidget(chkM1, 2, 0);
    m1Grid->addWidget(sb1, 2, 1);
    m1Grid->addWidget(chkCardPsw, 2, 2);
    btnSave = NewButton(this, QStringLiteral("确定"), QStringLiteral("btnSave"));
    btnCancel = NewButton(this, QStringLiteral("取消"), QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    // Being built on the form, this layout makes the form the parent of the groups and boxes,
    // which were created without one.
    auto* all = new QVBoxLayout(this);
    all->addWidget(ic);
    all->addWidget(chkCard);
    all->addWidget(m1);
    all->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TfrmCardSet::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmCardSet::SpeedButton1Click);
    connect(sb1, &QPushButton::clicked, this, &TfrmCardSet::sb1Click);
    // clicked comes from the user only, not from setChecked, so FormShow has to disable the port
    // list itself when it ticks the box.
    connect(chkUsb, &QCheckBox::clicked, this, &TfrmCardSet::chkUsbClick);
}

void TfrmCardSet::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (!shown_) {
        // Loads once per window; loading at a later show would overwrite choices not yet saved.
        shown_ = true;
        FormShow();
    }
}

void TfrmCardSet::FormShow()
{
    TdmDatabase& dm = *dmDatabase;
    chkCardPsw->setChecked(false);
    chkCardPsw->setVisible(IsSuperUser);
    RunShowingDbError([&] {
        TtCardUse use(dm.adoCnn);
        use.LoadRecords(db::Where(QStringLiteral(" where sShopNo=:sShopNo and nPosNo=:nPosNo"),
                                  {{"sShopNo", dm.ShopNo}, {"nPosNo", dm.PosNo}}));
        // A reader type without a row keeps the state the constructor gave its boxes, and a row of
        // an unknown type is passed over.
        for (int i = 0; i < use.Count(); ++i) {
            const TtCardUseRec& r = use.Record(i);
            if (r.nType == 0) {
                chkCard->setChecked(r.nSts == 1);
            } else if (r.nType == 1) {
                chkIC->setChecked(r.nSts == 1);
                cbICCom->setCurrentIndex(r.nPort);
                cbICRate->setCurrentText(QString::number(r.nBaud));
                ICType->setCurrentIndex(r.nMacType);
            } else if (r.nType == 2) {
                chkM1->setChecked(r.nSts == 1);
                cbM1Port->setCurrentIndex(r.nPort);
                cbCardMach->setCurrentIndex(r.nMacType);
                // The HID choice has no column of its own: saving stores port -1 for it, and a
                // port that selects nothing ticks the box again here.
                if (cbM1Port->currentIndex() < 0) {
                    chkUsb->setChecked(true);
                    cbM1Port->setEnabled(false);
                }
            }
        }
    });
}

void TfrmCardSet::chkUsbClick()
{
    if (chkUsb->isChecked()) {
        cbM1Port->setCurrentIndex(-1);
        cbM1Port->setEnabled(false);
    } else {
        cbM1Port->setEnabled(true);
    }
}

void TfrmCardSet::btnSaveClick()
{
    TdmDatabase& dm = *dmDatabase;
    bool okBaud = false;
    const int baud = cbICRate->currentText().trimmed().toInt(&okBaud);
    // Checked before the transaction starts, so a refused rate leaves the stored rows alone. It
    // applies even when the IC reader is switched off, since its row is written in either case.
    if (!okBaud) {
        ui::showMessage(QStringLiteral("波特率输入错误"), this);
        return;
    }
    // The ticked box decides, whatever the port list shows; -1 is what FormShow reads back as a
    // HID device.
    const int m1Port = chkUsb->isChecked() ? -1 : cbM1Port->currentIndex();
    const int machine = cbCardMach->currentIndex();
    QString error;
    try {
        // The delete and the three inserts belong together: if an insert failed after a delete
        // that had already been kept, this POS would be left without its reader settings.
        db::Transaction tx(dm.adoCnn);
        TtCardUse use(dm.adoCnn);
        if (!use.DeleteRecords(db::Where(QStringLiteral(" where sShopNo=:sShopNo and nPosNo=:nPosNo"),
                                         {{"sShopNo", dm.ShopNo}, {"nPosNo", dm.PosNo}})))
            throw db::Error(db::failureMessage(QStringLiteral("保存失败"), dm.adoCnn.transactionFailure()));
        // Throws on a refused insert, so the calls below need no checks and the commit is reached
        // only when all three rows went in.
        auto row = [&](int type, bool on, int port, int macType, int rate) {
            TtCardUseRec r;
            r.nType = type;
            r.nSts = on ? 1 : 0;
            r.nPort = port;
            r.nMacType = macType;
            r.nBaud = rate;
            r.nPosNo = dm.PosNo;
            r.sShopNo = dm.ShopNo;
            if (!use.InsertRecord(r))
                throw db::Error(db::failureMessage(QStringLiteral("保存失败"), dm.adoCnn.transactionFailure()));
        };
        // A magnetic reader has only its on/off state; port, model and rate are filled with 0.
        row(0, chkCard->isChecked(), 0, 0, 0);
        row(1, chkIC->isChecked(), cbICCom->currentIndex(), ICType->currentIndex(), baud);
        row(2, chkM1->isChecked(), m1Port, machine, 0);
        if (!tx.commit())
            throw db::Error(db::failureMessage(QStringLiteral("保存失败"), dm.adoCnn.transactionFailure()));
    } catch (const db::Error& e) {
        // Unwinding has already destroyed tx here, so the message shown below does not keep a
        // transaction open while it waits for the clerk.
        error = e.text();
    }
    if (!error.isEmpty()) {
        ui::showMessage(error, this);
        return;
    }
    // The ini file follows the rows that were kept.
    if (dm.CardCfg) {
        // Receives the same numbers as the M1 row: the port counted from 0, or -1 for a HID
        // device, and the reader's list position.
        dm.CardCfg->WritePortAndMach(m1Port, machine);
        dm.CardCfg->WriteCardPsw(chkCardPsw->isChecked() ? 1 : 0);
    }
    ui::showMessage(QStringLiteral("保存成功"), this);
}

void TfrmCardSet::SpeedButton1Click()
{
    if (cbICCom->currentIndex() < 0)
        return;
    TCardReaders* r = readers();
    // The port goes in counted from 0 here, while the M1 calls in sb1Click add 1.
    const bool ok = r && r->TestIcReader(cbICCom->currentIndex(), cbICRate->currentText().toInt());
    ui::showMessage(ok ? QStringLiteral("与IC读写设备连接成功！") : QStringLiteral("连接设备失败"), this);
}

// Picks the vendor library by the reader's list position, opens the port and reports the outcome.
// A library that cannot be had gives a null api, and the text in missing is then shown in place of
// the port error.
void TfrmCardSet::sb1Click()
{
    TCardReaders* r = readers();
    if (!r) {
        dataBox(QStringLiteral("端口打开失败！"), this);
        return;
    }
    QString missing;
    const int port = cbM1Port->currentIndex();
    switch (cbCardMach->currentIndex()) {
    case 0: {
        const carddev::Wd1012Api* api = r->Libraries().Wd1012(missing);
        // The libraries count ports from 1: COM3 is position 2 and is opened as 3. The null test
        // has to come first, as the call goes through api.
        if (!api || api->OpenPort_2(port + 1) < 0) {
            dataBox(api ? QStringLiteral("端口打开失败！") : missing, this);
            return;
        }
        ui::showMessage(QStringLiteral("连接设备成功"), this);
        api->ClosePort();
        return;
    }
    // Takes no port: this reader is opened over USB, so the port list plays no part.
    case 1: TestUsbrfReader(); return;
    case 2: {
        const carddev::KestrumApi* api = r->Libraries().Kestrum(missing);
        if (!api || api->ks_openPort(port + 1) < 0) {
            dataBox(api ? QStringLiteral("端口打开失败！") : missing, this);
            return;
        }
        const QByteArray hex = mifareKey().toLatin1();
        // Six bytes, the length of a MIFARE Classic key, written as twelve hex digits in the text.
        unsigned char key[6] = {};
        api->ks_strHexToChar(hex.constData(), int(hex.size()), key);
        if (api->ks_loadKey(port + 1, key, 0) < 0)
            dataBox(QStringLiteral("装载密码失败！"), this);
        else
            ui::showMessage(QStringLiteral("连接设备成功"), this);
        // Reached whether or not the key was loaded, so the test does not keep the port occupied.
        api->ks_closePort(port + 1);
        return;
    }
    default: return;
    }
}

// Tries the USB reader through the handle kept in the card device, which other card work can
// share: a handle that still answers is used as it is, otherwise a new one is opened.
void TfrmCardSet::TestUsbrfReader()
{
    TCardReaders* r = readers();
    QString missing;
    const carddev::UsbrfApi* api = r ? r->Libraries().Usbrf(missing) : nullptr;
    if (!api) {
        dataBox(r ? missing : QStringLiteral("端口打开失败！"), this);
        return;
    }
    char status[64] = {};
    // A handle below 0 means not open. One that no longer reports its status, for instance after
    // the reader was unplugged, is replaced as well.
    if (r->UsbrfUsbHandle < 0 || api->rf_get_status(r->UsbrfUsbHandle, status) != 0)
        r->UsbrfUsbHandle = api->Open_USB();
    if (r->UsbrfUsbHandle < 0) {
        dataBox(QStringLiteral("端口打开失败！"), this);
        return;
    }
    const QByteArray key = mifareKey().toLatin1();
    // Loads the key for sectors 0 to 15 in turn; the first refusal ends the test.
    for (int sector = 0; sector < 16; ++sector)
        if (api->rf_load_key_hex(r->UsbrfUsbHandle, 0, sector, key.constData()) != 0) {
            dataBox(QStringLiteral("验证密码出错！"), this);
            return;
        }
    api->Close_USB(r->UsbrfUsbHandle);
    // Marks the handle as closed, so the next use opens the reader anew instead of working with a
    // dead handle.
    r->UsbrfUsbHandle = -1;
    ui::showMessage(QStringLiteral("测试成功"), this);
}

} // namespace counter
