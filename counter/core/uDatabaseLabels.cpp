/*
 * Prints one label per garment through TdmDatabase's LabelPrinter and reports the result as text:
 * empty when the labels went out or label printing is switched off, otherwise a message for the
 * clerk. Both public ways in read the label settings anew, stop when IsPrintLabel is 0, let
 * setUpLabelPrinter open the port or keep the open one, and hand each garment to printOne. The
 * port stays open between calls; it is closed when a label fails or the settings change.
 */
#include "counter/core/uDatabase.h"

#include "counter/core/uSysConfig.h"
#include "counter/devices/uSysLabelPrint.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "platform/drawer/Drawer.h"
#include "platform/ini/IniFile.h"
#include "platform/printers/Printers.h"

#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int kLabelPauseMs = 500;

// Waits in a nested event loop instead of sleeping, so repaints and timers go on. Clicks and keys
// are held back until the loop has ended, which keeps the clerk from starting another action
// between two labels.
void pauseKeepingWindowPainted(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString openFailed(const QString& reason)
{
    return reason.isEmpty() ? QStringLiteral("端口打开失败") : QStringLiteral("端口打开失败：") + reason;
}

QString labelFailed(const QString& reason)
{
    return QStringLiteral("数据发送失败！") + reason + QStringLiteral("\n打印机可能没有打开电源！");
}

} // namespace

std::function<void(int)> TdmDatabase::LabelPause = pauseKeepingWindowPainted;

namespace {

// Sets the printer up from [Label]; reopens the port only when it is closed
// or its settings changed.
bool setUpLabelPrinter(TdmDatabase& dm, const TConfigRec& rec)
{
    TLabelPrints& p = *dm.LabelPrinter;
    // p.Address holds this mapped number, so the comparison below must use it and not rec.Address:
    // 0 gives 888, anything else gives 632.
    const int address = rec.Address == 0 ? 888 : 632;
    const QString ports = dm.ProgramFolder() + QStringLiteral("poscfg.ini");
    // A temporary object works out the port's name for the new settings, so that the open port's
    // own settings stay untouched until they have been compared.
    TLabelPrints wanted;
    wanted.ComType = rec.ComType;
    wanted.ComPort = rec.ComPort;
    wanted.Address = address;
    const QString device = drawer::anchorFileTarget(
        TIniFile(ports).ReadString(QStringLiteral("Ports"), wanted.PortName(), QString()), dm.ProgramFolder());
    const QString driver = printers::anchorPdfQueue(rec.LabelPrintName, dm.ProgramFolder());
    const bool same = p.Opened && p.ComType == rec.ComType && p.ComPort == rec.ComPort && p.Baud == rec.Baud &&
                      p.Address == address && p.DriverName == driver && p.ConfiguredDevice == device;
    // Position and paper length are no reason to reopen, so they are set before the early return
    // and hold for the next label even on a port left open.
    p.X = rec.LabelL;
    p.Y = rec.LabelH;
    p.PaperLength = rec.LabelE;
    if (same)
        return true;
    if (p.Opened)
        p.ClosePort();
    p.ComType = rec.ComType;
    p.ComPort = rec.ComPort;
    p.Baud = rec.Baud;
    p.Address = address;
    p.DriverName = driver;
    p.ConfiguredDevice = device;
    return p.OpenPort() == kLabelOk;
}

QString printOne(TdmDatabase& dm, const TConfigRec& rec, const QString& serviceName, int garmentCount, int hookNo,
                 const QString& garmentName, const QString& tagNo, const QDateTime& pickupDate)
{
    TLabelPrint label;
    label.Barcode = rec.IsBarcode == 1 ? tagNo : QString();
    label.TakeDate = QStringLiteral("取衣时间:") + pickupDate.toString(QStringLiteral("yyyy-MM-dd"));
    label.Service = QStringLiteral("洗衣工艺:") + serviceName;
    label.Count = QStringLiteral("件数:") + QString::number(garmentCount);
    if (rec.HookNo == 1)
        label.Count += QStringLiteral(" 挂") + QString::number(hookNo);
    label.TagNo = tagNo;
    label.Name = QStringLiteral("衣服名称:") + garmentName;
    label.Filled = 1;
    if (dm.LabelPrinter->PrintLabel(label) == kLabelOk)
        return {};
    // The reason is fetched before the port is closed; the closed port makes the next print set
    // the printer up again.
    const QString why = labelFailed(dm.LabelPrinter->LastError);
    dm.LabelPrinter->ClosePort();
    return why;
}

} // namespace

QString TdmDatabase::PrintGarmentLabels(counter::TtSal_RecDetl& details, int garmentCount, const QDateTime& pickupDate)
{
    std::vector<counter::TtSal_RecDetlRec> lines;
    for (const auto& r : details.Records)
        lines.push_back(*r);
    return PrintGarmentLabels(lines, garmentCount, pickupDate);
}

QString TdmDatabase::PrintGarmentLabels(const std::vector<counter::TtSal_RecDetlRec>& details, int garmentCount,
                                        const QDateTime& pickupDate)
{
    TConfigRec rec;
    Config->ReadLabelSettings(rec);
    if (rec.IsPrintLabel == 0)
        return {};
    if (!setUpLabelPrinter(*this, rec))
        return openFailed(LabelPrinter->LastError);
    // The pause comes before each label but the first: three garments wait twice, 1000 ms in all.
    for (size_t i = 0; i < details.size(); ++i) {
        if (i > 0 && LabelPause)
            LabelPause(kLabelPauseMs);
        const counter::TtSal_RecDetlRec& d = details[i];
        // Events run during the pause, so the port is looked at again before each label.
        if (!LabelPrinter->Opened && !setUpLabelPrinter(*this, rec))
            return openFailed(LabelPrinter->LastError);
        // A printer that failed one label is not tried again for the rest
        // of the order: each try would wait out its time-out.
        const QString why = printOne(*this, rec, d.sServiceName, garmentCount, GetGarmentHookNo(d.sDocNo, d.sSeqNo),
                                     d.sClothesName, d.sSeqNo, pickupDate);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

QString TdmDatabase::PrintGarmentLabel(const QString& serviceName, int garmentCount, int hookNo,
                                       const QString& garmentName, const QString& tagNo, const QDateTime& pickupDate)
{
    TConfigRec rec;
    Config->ReadLabelSettings(rec);
    if (rec.IsPrintLabel == 0)
        return {};
    if (!setUpLabelPrinter(*this, rec))
        return openFailed(LabelPrinter->LastError);
    return printOne(*this, rec, serviceName, garmentCount, hookNo, garmentName, tagNo, pickupDate);
}
