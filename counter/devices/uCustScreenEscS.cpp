/*
 * Drives the ESC "s" display, whose port is opened by the constructor or by CustScreen(), not by
 * the send methods.
 */
#include "counter/devices/uCustScreenEscS.h"

#include <QByteArray>

#include <memory>

namespace escs {

namespace {

std::unique_ptr<TCustScreen> instance;

} // namespace

TCustScreen::TCustScreen() : TDisplay(1, 2400) { OpenPort(); }

bool TCustScreen::ShowValue(char meaning, const QString& amount) { return SendStatus(meaning) && SendAmount(amount); }

bool TCustScreen::SendStatus(char meaning)
{
    if (!IsOpen())
        return false;
    // Not a string literal, so no closing zero is counted: kTotal sends exactly the three bytes 1B
    // 73 32.
    const char command[] = {'\x1B', 's', meaning};
    return Line().Send(QByteArray(command, sizeof command), QStringLiteral("客户显示屏:显示状态失败！"));
}

bool TCustScreen::SendAmount(const QString& amount) { return IsOpen() && SendAmountText(amount); }

void TCustScreen::ClearScreen()
{
    if (IsOpen())
        SendFormFeed();
}

TCustScreen& CustScreen()
{
    // A new object has already tried its port in the constructor, so only an existing one is
    // retried.
    if (!instance)
        instance = std::make_unique<TCustScreen>();
    else if (!instance->IsOpen())
        instance->OpenPort();
    return *instance;
}

} // namespace escs
