#pragma once
// The upload of a shop's rows to the centre, shared by the counter's exchange
// window and the upload program. Seventeen tables in a fixed order, row by
// row: the centre's transaction for the row is committed first, and only then
// is the shop's row marked sent, so a failure between the two sends the row
// again and the centre turns the repeated insert into an update. Rows are
// marked "being sent" (nUpLoad 2) before they are loaded; a row that the
// counter changes meanwhile gets 0 again and stays unsent for the next run.

#include <QDate>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace exchange {

enum class UploadMode { Unsent, All, Range };

struct UploadChoice {
    UploadMode mode = UploadMode::Unsent;
    QDate start, end; // Range: the first and the last day
};

// What a run tells its window; every call comes from the run's own thread.
class UploadObserver {
public:
    virtual ~UploadObserver() = default;
    virtual void StepStarted(int step, const QString& caption) {}
    virtual void RowsLoaded(int count) {}
    virtual void RowDone() {}
    // A row that was not sent (its failure text or the database's text).
    virtual void RowFailed(const QString& text) {}
    // A row left unsent on purpose, and why: a card the centre has at the
    // same or a higher exchange count (the row is marked sent all the same),
    // a card or member without a number.
    virtual void RowNotSent(const QString& text) {}
    // A table whose rows could not be read; the run goes on with the next.
    virtual void StepFailed(const QString& text) {}
    virtual void StepEnded(int step) {}
};

struct UploadResult {
    int sent = 0;
    int notSent = 0; // marked sent without sending (RowNotSent)
    int failed = 0;
    bool stopped = false; // the centre's transaction could not be begun
    QString stopText;
};

class TUploadRun {
public:
    // shop: the shop's database; centre: the centre (directly or through the
    // application server); shopNo: stamped on the rows the shop owns.
    TUploadRun(db::Connection& shop, db::Connection& centre, QString shopNo);

    // withServicePlus false leaves the extra services out (the upload
    // program does not send them). Only one run at a time sends a shop's
    // rows: while another uploader holds the shop file's upload lock the run
    // sends nothing and stops, naming the holder.
    UploadResult Run(const UploadChoice& choice, UploadObserver& observer, bool withServicePlus = true);

    // The captions of the steps, in order, and the one shown at the end.
    static QStringList Captions(bool withServicePlus = true);
    static QString DoneCaption();
    // The shop tables whose rows a run sends. A row's nUpLoad tells whether
    // the centre has it: 1 sent; 0 new or changed since, 2 being sent.
    static QStringList Tables();

private:
    db::Connection& shop_;
    db::Connection& centre_;
    QString shopNo_;
};

} // namespace exchange
