#include "counter/devices/uCustScreenPort.h"

#include "platform/serial/SerialPort.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Dialogs.h"

#include <QByteArray>

namespace custscreen {

namespace {

// A display takes a command of a few bytes; a line that takes none for this
// long is broken, and the counter must not wait on it.
constexpr std::chrono::milliseconds kWriteTimeout(2000);

std::function<PortSetting()>& settingSource()
{
    static std::function<PortSetting()> source;
    return source;
}

} // namespace

void SetPortSettingSource(std::function<PortSetting()> source) { settingSource() = std::move(source); }

DisplayLine::DisplayLine(int port, int baud) : port_(port), baud_(baud) {}

DisplayLine::~DisplayLine()
{
    // At program end there is nobody left to tell.
    if (line_)
        line_->close();
}

bool DisplayLine::Open()
{
    if (open_)
        return true;
    if (settingSource()) {
        const PortSetting s = settingSource()();
        port_ = s.port;
        baud_ = s.baud;
    }
    if (!line_)
        line_ = serial::createPort();
    if (!line_->openPort(port_, baud_)) {
        ui::showMessage(QStringLiteral("初始化客户显示屏失败！COM=%1 Baud=%2").arg(port_).arg(baud_));
        return false;
    }
    open_ = true;
    return true;
}

bool DisplayLine::Send(const QByteArray& bytes, const QString& errorText)
{
    const bool ok = open_ && line_->write(bytes, kWriteTimeout);
    if (!ok && !errorText.isEmpty())
        ui::showMessage(errorText);
    return ok;
}

bool DisplayLine::Close()
{
    if (!open_)
        return true;
    open_ = false;
    if (!line_->close()) {
        ui::showMessage(QStringLiteral("关闭客户显示屏失败！"));
        return false;
    }
    return true;
}

bool TDisplay::SendAmountText(const QString& amount)
{
    return line_.Send(QByteArray("\x1BQA") + gbk::fromUnicode(amount) + '\r',
                      QStringLiteral("客户显示屏:显示数字失败！"));
}

void TDisplay::SendFormFeed() { line_.Send(QByteArray("\x0C"), QString()); }

} // namespace custscreen
