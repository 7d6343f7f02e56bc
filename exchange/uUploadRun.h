#pragma once
// The upload of a shop's rows to the centre, shared by the counter's exchange
// window and the upload program. Seventeen tables in a fixed order; each
// table's rows go in batches, one centre transaction a batch whose inserts
// go in one round trip (a long link costs a few round trips a batch, not one
// a row), in which the centre refuses a row it does not take quietly and
// alone: the reasons are
// read before the commit, and the others go in. Only after the commit are the
// rows the centre took marked sent at the shop; a refused row stays unsent,
// to go again next time, and is told with its reason. A failure between the
// commit and the marks sends the rows again, and the centre turns a repeated
// insert into an update. A batch that fails as a whole (a statement the
// centre cannot run) is sent again row by row, so that only the failing row
// stays unsent. Rows are marked "being sent" (nUpLoad 2) before they are
// loaded; a row that the counter changes meanwhile gets 0 again and stays
// unsent for the next run.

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
    // A row went to the centre; whether it was taken comes with its batch.
    virtual void RowSending() {}
    virtual void RowDone() {}
    // A row that was not sent (its failure text or the database's text).
    virtual void RowFailed(const QString& text) {}
    // A row the centre refused, by its key, and why; it stays unsent.
    virtual void RowRefused(const QString& text) {}
    // A row left unsent on purpose, and why: a card or member without a
    // number (left as it is), this shop's copy of another shop's member
    // (marked sent: only the member's own shop sends it).
    virtual void RowNotSent(const QString& text) {}
    // A table whose rows could not be read; the run goes on with the next.
    virtual void StepFailed(const QString& text) {}
    virtual void StepEnded(int step) {}
};

struct UploadResult {
    int sent = 0;
    int notSent = 0; // marked sent without sending (RowNotSent)
    int failed = 0;
    int refused = 0;      // refused by the centre, kept unsent
    QStringList refusals; // each by its key with the reason, in the order they came
    bool stopped = false; // the centre's transaction could not be begun
    QString stopText;
};

class TUploadRun {
public:
    // Rows a centre transaction carries at most: few enough that a batch
    // refused as a whole is soon sent again row by row, enough that a
    // transaction's own statements are a small part of it.
    static constexpr int kBatchRows = 100;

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
    // How many rows the centre refused in the run and why ("中心拒收…"),
    // empty when none.
    static QString RefusalSummary(const UploadResult& r);
    // The shop tables whose rows a run sends. A row's nUpLoad tells whether
    // the centre has it: 1 sent; 0 new or changed since, 2 being sent.
    static QStringList Tables();

private:
    db::Connection& shop_;
    db::Connection& centre_;
    QString shopNo_;
};

} // namespace exchange
