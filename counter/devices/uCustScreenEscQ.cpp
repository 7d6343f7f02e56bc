#include "counter/devices/uCustScreenEscQ.h"

#include "platform/text/Gbk.h"

#include <QByteArray>

#include <memory>

namespace escq {

namespace {

std::unique_ptr<TCustScreen> instance;

} // namespace

TCustScreen::TCustScreen() : line_(0, 9600) {}

bool TCustScreen::ShowValue(int lamps, const QString& amount)
{
    return line_.Open() && SendStatus(lamps) && SendAmount(amount);
}

bool TCustScreen::SendStatus(int lamps)
{
    QByteArray command("\x1BQC");
    for (int bit = 0; bit < 5; ++bit)
        command += (lamps >> bit) & 1 ? '1' : '0';
    command += '\r';
    return line_.Send(command, QStringLiteral("客户显示屏:显示状态失败！"));
}

bool TCustScreen::SendAmount(const QString& amount)
{
    return line_.Send(QByteArray("\x1BQA") + gbk::fromUnicode(amount) + '\r',
                      QStringLiteral("客户显示屏:显示数字失败！"));
}

void TCustScreen::ClearScreen()
{
    if (line_.Open())
        line_.Send(QByteArray("\x0C"), QString());
}

bool TCustScreen::OpenPort() { return line_.Open(); }

bool TCustScreen::ClosePort() { return line_.Close(); }

TCustScreen& CustScreen()
{
    if (!instance)
        instance = std::make_unique<TCustScreen>();
    return *instance;
}

} // namespace escq
