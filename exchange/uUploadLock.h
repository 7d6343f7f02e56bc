#pragma once
// One uploader at a time per shop file: the counter's exchange window and
// every upload program take this lock before they mark and send rows, so no
// two of them ever have the same row in flight. A shop file (SQLite) is
// locked by a lock file beside it, which a crashed holder leaves stale and
// the next taker clears; a shop server database by a session lock of its own.

#include <QString>
#include <memory>

class QLockFile;

namespace db {
class Connection;
}

namespace exchange {

class TUploadLock {
public:
    explicit TUploadLock(db::Connection& shop);
    ~TUploadLock();
    TUploadLock(const TUploadLock&) = delete;
    TUploadLock& operator=(const TUploadLock&) = delete;

    // True when this uploader holds the lock now; false with Holder() telling
    // who has it. Throws db::Error when the shop database cannot be asked.
    bool TryLock();
    QString Holder() const { return holder_; }
    void Unlock();

private:
    db::Connection& shop_;
    std::unique_ptr<QLockFile> file_;
    bool sessionLocked_ = false;
    QString holder_;
};

} // namespace exchange
