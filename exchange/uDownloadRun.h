#pragma once
// The download of the centre's base data, blacklist, pictures and shops into
// the shop's database, shared by the counter's exchange window and the
// upload program. Each table is taken over in one local transaction, whole
// or not at all; the garment and code-list pictures travel inside their
// table's transaction, so a garment never ends without its picture because
// a later step failed.

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

namespace exchange {

class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;
    virtual void StepStarted(int step, const QString& caption) {}
    virtual void RowsLoaded(int count) {}
    virtual void RowDone() {}
    // A table that was not taken over (its failure text or the database's
    // text); its local rows are as they were, and the run goes on.
    virtual void StepFailed(const QString& text) {}
    virtual void StepEnded(int step) {}
};

struct DownloadOptions {
    // Replace the local tables whole (the upload program's base-data
    // download): each table's local rows are deleted inside its download
    // transaction, and a table the centre has no rows of is kept as it is.
    // Otherwise rows are updated or inserted and the shop's other rows stay.
    bool replace = false;
    // The blacklist rule of the upload program (below) instead of the counter's.
    bool replaceBlacklist = false;
    // When set, the first garment picture met is also written to this file.
    QString firstPictureFile;
    // When set, the card types are taken over by it (a class with more
    // columns): DownloadTable of that class, false when it failed.
    std::function<bool(db::Connection& shop, db::Connection& centre, bool replace, DownloadObserver&)> cardTypes;
};

struct DownloadResult {
    bool stopped = false; // the centre's rows of a table could not be read
    QString stopText;
    int failedSteps = 0;
};

class TDownloadRun {
public:
    TDownloadRun(db::Connection& shop, db::Connection& centre, QString shopNo);

    // The fourteen steps and then the shops (no caption of their own).
    DownloadResult Run(DownloadObserver& observer, const DownloadOptions& options = {});

    // The blacklist alone. The counter's rule: the lost-card rows go, the
    // centre's rows of cards not listed locally come in, the shop's own
    // returned-card rows stay. The upload program's rule: every local row
    // goes, the centre's come in and each listed card becomes invalid
    // (nValid 0). False (observer told) when a row fails; db::Error when the
    // centre's rows cannot be read.
    bool DownloadBlacklist(DownloadObserver& observer, bool replaceAll);
    static QStringList Captions();
    static QString DoneCaption();

private:
    db::Connection& shop_;
    db::Connection& centre_;
    QString shopNo_;
};

} // namespace exchange
