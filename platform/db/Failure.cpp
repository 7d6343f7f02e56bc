#include "platform/db/Failure.h"

#include "platform/db/Connection.h"

#include <array>
#include <cerrno>

namespace db {

namespace {

// Whether the engine's own text follows the cause: not where the cause says
// all there is and the engine's text only shows its inner workings (a wait
// for another counter's lock ends with the statement and its context).
enum class EngineText { Shown, Left };

struct Cause {
    const char* code;  // SQLite primary result code or SQLSTATE (or its class, ending in '*'); null: text only
    const char* match; // lower-case text the engine writes for it; null: code only
    const char* text;
    EngineText engineText = EngineText::Shown;
};

constexpr const char* kDiskFull = "磁盘空间已满,数据未能写入。请清理磁盘空间后重试";
constexpr int kFull = 13; // SQLite's code for a full disk

// Checked in order; the first that matches wins.
const std::array<Cause, 23> kCauses{{
    {"13", nullptr, kDiskFull},
    {"53100", nullptr, "服务器磁盘空间已满,数据未能写入。请联系管理员清理磁盘"},
    {nullptr, "no space left on device", kDiskFull},
    {nullptr, "disk is full", kDiskFull},
    {"5", nullptr, "数据库正被其他程序使用。请稍后重试"},
    {"6", nullptr, "数据库正被其他程序使用。请稍后重试"},
    {nullptr, "database is locked", "数据库正被其他程序使用。请稍后重试"},
    {"8", nullptr, "数据库文件只读,无法写入。请检查文件权限"},
    {"10", nullptr, "读写数据库文件出错。请检查磁盘后重试"},
    {"11", nullptr, "数据库文件已损坏。请联系管理员从备份恢复"},
    {"26", "file is not a database", "不是数据库文件,或文件已损坏。请检查数据库设置,或联系管理员从备份恢复"},
    {"40P01", "deadlock detected", "与其他收银台同时修改同一数据(死锁),本次操作已撤销。请重试"},
    {"40001", nullptr, "与其他收银台同时修改同一数据,本次操作已撤销。请重试"},
    {"55P03", "lock timeout", "等待其他收银台释放数据超时。请稍后重试", EngineText::Left},
    {"57014", "canceling statement", "数据库响应超时,操作已取消。请稍后重试"},
    {"22001", "value too long", "输入的内容超过了允许的长度。请缩短后重试"},
    {"22003", "out of range", "输入的数值超出了允许的范围。请检查后重试"},
    {"23505", "unique constraint failed", "数据重复,已有相同编号的记录"},
    {"23503", nullptr, "数据被其他记录引用或引用的记录不存在"},
    {"57P01", "terminating connection", "数据库服务器已断开连接。请检查服务器后重试"},
    {"08*", "server closed the connection", "与数据库服务器的连接已断开。请检查网络后重试"},
    {nullptr, "could not connect", "无法连接数据库服务器。请检查网络和服务器后重试"},
    {"53300", "too many clients", "数据库服务器连接数已满。请稍后重试"},
}};

bool codeMatches(const char* pattern, const QString& code)
{
    if (!pattern || code.isEmpty())
        return false;
    const QLatin1String p(pattern);
    if (p.endsWith(u'*'))
        return code.startsWith(p.chopped(1));
    // SQLite extended codes carry the primary code in their low byte.
    bool numeric = false;
    const int n = code.toInt(&numeric);
    if (numeric && QString::number(n & 0xff) == p && !p.startsWith(u'0') && code.size() < 5)
        return true;
    return code == p;
}

const Cause* causeOf(const QString& nativeCode, const QString& engineText)
{
    const QString lower = engineText.toLower();
    for (const Cause& c : kCauses)
        if (codeMatches(c.code, nativeCode) || (c.match && lower.contains(QLatin1String(c.match))))
            return &c;
    return nullptr;
}

} // namespace

QString chineseCause(const QString& nativeCode, const QString& engineText)
{
    const Cause* c = causeOf(nativeCode, engineText);
    return c ? QString::fromUtf8(c->text) : QString();
}

QString describeEngineFailure(const QString& nativeCode, const QString& engineText)
{
    const QString raw = engineText.trimmed();
    const Cause* c = causeOf(nativeCode, raw);
    if (!c)
        return raw;
    const QString cause = QString::fromUtf8(c->text);
    return raw.isEmpty() || c->engineText == EngineText::Left ? cause : cause + QStringLiteral("\n(") + raw + u')';
}

QString describeLiteFailure(int resultCode, int systemErrno, const QString& engineText)
{
    constexpr int kIoErr = 10, kCantOpen = 14;
    const int primary = resultCode & 0xff;
    const bool fileSystem = primary == kIoErr || primary == kFull || primary == kCantOpen;
    if (!fileSystem || systemErrno == 0)
        return describeEngineFailure(QString::number(resultCode), engineText);
    const QString text = engineText.trimmed() + QStringLiteral(": ") + qt_error_string(systemErrno);
    const bool full = systemErrno == ENOSPC || systemErrno == EDQUOT;
    return describeEngineFailure(QString::number(full ? kFull : resultCode), text);
}

QString describeFileFailure(const QString& systemText)
{
    const QString raw = systemText.trimmed();
    // The system's words for a full disk, in whatever language it speaks.
    const bool full = raw.contains(qt_error_string(ENOSPC)) || raw.contains(qt_error_string(EDQUOT));
    return describeEngineFailure(full ? QString::number(kFull) : QString(), raw);
}

QString failureMessage(const QString& whatFailed, const QString& cause)
{
    if (cause.trimmed().isEmpty())
        return whatFailed;
    return whatFailed + QStringLiteral("\n原因：") + cause.trimmed();
}

QString failureMessage(const QString& whatFailed, const Error& cause) { return failureMessage(whatFailed, cause.text()); }

} // namespace db
