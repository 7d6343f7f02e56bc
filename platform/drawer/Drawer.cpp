#include "platform/drawer/Drawer.h"

#include <QDir>

namespace drawer {

namespace {

// A printer that is switched off or out of paper stops taking bytes; the
// counter must not hang on it.
constexpr int kWriteTimeoutMs = 3000;
const QLatin1String kFile("file:");

class PortDrawer final : public Drawer {
public:
    Result send(const QString& target, const QByteArray& bytes) override
    {
        return ports::writeTarget(target, bytes, kWriteTimeoutMs);
    }
};

PortDrawer portDrawer;
Drawer* installed = &portDrawer;

} // namespace

QByteArray pulseBytes() { return QByteArray("\x1B\x70\x00\x3C\xFF", 5); }

QString anchorFileTarget(const QString& target, const QString& folder)
{
    if (!target.startsWith(kFile) || QDir::isAbsolutePath(target.mid(kFile.size())))
        return target;
    return kFile + QDir(folder).filePath(target.mid(kFile.size()));
}

Drawer& current() { return *installed; }

void install(Drawer* drawer) { installed = drawer ? drawer : &portDrawer; }

Result kick(const QString& port, const QString& configured)
{
    const QString target = resolveDevice(port, configured);
    if (target.isEmpty())
        return {false, QStringLiteral("unknown port %1").arg(port)};
    return current().send(target, pulseBytes());
}

} // namespace drawer
