#pragma once
// One upload program per program folder: the first start holds a lock file
// for the folder and listens on a local socket; a later start finds the lock
// taken, asks the first one through the socket to show its window, and ends.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace ostrine {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // lockDir: where the lock and the socket live; empty: the temporary folder.
    explicit TSingleInstance(const QString& folder, QString lockDir = {});
    ~TSingleInstance() override;

    // True when this process is now the folder's upload program. False when
    // another one is: it has been asked to bring its window forward.
    bool Claim();

signals:
    // A later start asked this one to show its window.
    void ShowAsked();

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace ostrine
