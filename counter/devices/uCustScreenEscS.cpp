#include "counter/devices/uCustScreenEscS.h"

#include "platform/text/Gbk.h"

#include <QByteArray>

#include <memory>

namespace escs {

namespace {

std::unique_ptr<TCustScreen> instance;

} // namespace

TCustScreen::TCustScreen() : line_(1, 2400) { line_.Open(); }

bool TCustScreen::ShowValue(char meaning, const QString& amount)
{
    return SendStatus(meaning) && SendAmount(amount);
}

bool TCustScreen::SendStatus(char meaning)
{
    if (!line_.IsOpen())
        return false;
    const char command[] = {'\x1B', 's', meaning};
    return line_.Send(QByteArray(command, sizeof command), QStringLiteral("客户显示屏:显示状态失败！"));
}

bool TCustScreen::SendAmount(const QString& amount)
{
    if (!line_.IsOpen())
        return false;
    return line_.Send(QByteArray("\x1BQA") + gbk::fromUnicode(amount) + '\r',
                      QStringLiteral("客户显示屏:显示数字失败！"));
}

void TCustScreen::ClearScreen()
{
    if (line_.IsOpen())
        line_.Send(QByteArray("\x0C"), QString());
}

bool TCustScreen::OpenPort() { return line_.Open(); }

bool TCustScreen::ClosePort() { return line_.Close(); }

TCustScreen& CustScreen()
{
    if (!instance)
        instance = std::make_unique<TCustScreen>();
    else if (!instance->IsOpen())
        instance->OpenPort();
    return *instance;
}

} // namespace escs
