#pragma once
// A small file system of its own (tmpfs) for a test of a full disk: the
// test fills it to leave so many bytes free and watches what the program
// does when the disk runs out. Mounting needs root; where it is impossible
// the test is skipped with the reason.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        const QByteArray where = QFile::encodeName(dir_.path());
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
            mounted_ = true;
        else
            reason_ = QStringLiteral("a small disk (tmpfs) cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    qint64 freeBytes() const
    {
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(dir_.path()).constData(), &s) != 0)
            return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }
    // Fills the disk with a file of its own so that about `bytes` stay free
    // (to the disk's block).
    void leaveFree(qint64 bytes)
    {
        QFile filler(filePath(QStringLiteral("filler")));
        filler.remove();
        const qint64 fill = freeBytes() - bytes;
        if (fill <= 0 || !filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(64 * 1024, 'x');
        for (qint64 left = fill; left > 0; left -= block.size())
            if (filler.write(block.constData(), std::min<qint64>(left, block.size())) <= 0)
                break;
        filler.close();
    }
    void removeFiller() { QFile::remove(filePath(QStringLiteral("filler"))); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString reason_;
};

} // namespace testsupport
