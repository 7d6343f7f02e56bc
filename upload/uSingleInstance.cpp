#include "upload/uSingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace ostrine {

TSingleInstance::TSingleInstance(const QString& folder, QString lockDir)
{
    // Socket paths are short: the folder goes in as a hash.
    const QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString dir = lockDir.isEmpty() ? QDir::tempPath() : lockDir;
    name_ = QDir(dir).filePath(QStringLiteral("ostrine-") + QString::fromLatin1(hash));
    lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0); // stale only when its process is gone
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim()
{
    if (lock_->tryLock(0)) {
        const QString socket = name_ + QStringLiteral(".sock");
        QLocalServer::removeServer(socket); // left by a process that is gone
        server_ = std::make_unique<QLocalServer>();
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                emit ShowAsked();
            }
        });
        if (!server_->listen(socket))
            qWarning("ostrine: %s", qPrintable(server_->errorString())); // still the only one; not reachable
        return true;
    }
    QLocalSocket s;
    s.connectToServer(name_ + QStringLiteral(".sock"));
    if (s.waitForConnected(2000))
        s.disconnectFromServer();
    return false;
}

} // namespace ostrine
