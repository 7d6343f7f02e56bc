/*
 * Drives the ESC "QC" display over the line inherited from TDisplay. ShowValue opens the port,
 * sends the lamps and then the amount, each step only if the one before succeeded.
 */
#include "counter/devices/uCustScreenEscQ.h"

#include <QByteArray>

#include <memory>

namespace escq {

namespace {

std::unique_ptr<TCustScreen> instance;

} // namespace

TCustScreen::TCustScreen() : TDisplay(0, 9600) {}

bool TCustScreen::ShowValue(int lamps, const QString& amount)
{
    return OpenPort() && SendStatus(lamps) && SendAmount(amount);
}

bool TCustScreen::SendStatus(int lamps)
{
    QByteArray command("\x1BQC");
    // The lowest bit goes out first: kReceived, 8, is bit 3 and gives "00010".
    for (int bit = 0; bit < 5; ++bit)
        command += (lamps >> bit) & 1 ? '1' : '0';
    command += '\r';
    return Line().Send(command, QStringLiteral("客户显示屏:显示状态失败！"));
}

bool TCustScreen::SendAmount(const QString& amount) { return SendAmountText(amount); }

void TCustScreen::ClearScreen()
{
    if (OpenPort())
        SendFormFeed();
}

TCustScreen& CustScreen()
{
    if (!instance)
        instance = std::make_unique<TCustScreen>();
    return *instance;
}

} // namespace escq
