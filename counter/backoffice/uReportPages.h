#pragma once
// A list report read a page at a time: each page continues after the sort
// key of the last row read (the index reads on from there), so no page costs
// more than its own rows, however long the list.

#include "counter/backoffice/uReportTable.h"
#include "platform/db/Values.h"

#include <functional>

namespace db {
class Connection;
struct ConnectionSettings;
}

// Opens the connection a report reads on. Each of its statements is planned
// for the values it runs with (a plan the server kept from a year's query
// reads one day badly) and is not compiled. False with c.lastError() when it
// cannot open.
bool OpenReportConnection(db::Connection& c, const db::ConnectionSettings& settings);

// A row's cells by field name while it is read, for fields worked out from
// others (a date shown as text, a state shown as its name).
struct TReportCells {
    const TReportTable& fields;
    QVariantList& cells;
    QVariant get(const char* name) const;
    void set(const char* name, const QVariant& v);
};

struct TReportQuery {
    // "select ... where ..." with no order: the pages add theirs.
    QString select;
    db::Params params;
    // The sort: each key's SQL column and the result field that holds it.
    // None is ever null; together they are unique unless keysMayRepeat.
    struct Key {
        QString column;
        QString field;
        // Columns equal to this one in every row select gives (the other
        // side of a join): a page after the first bounds them with it, so
        // the server may start reading at the last row whichever it reads
        // first. Only the first key's are read.
        QStringList sameAs = {};
    };
    std::vector<Key> keys;
    // A statement of one row run once (with params) before the list is read:
    // each of its columns is added to params under its name, for bounds that
    // select reads (the order numbers of a period, worked out once rather
    // than for every page). Empty when select needs none.
    QString bounds;
    TReportColumns columns;
    QStringList extra; // further fields kept as text
    std::function<void(TReportCells&)> finish;
    // Most rows of the tables match (a long period): the pages read the key's
    // index in order rather than sort what matches, which a server that
    // misjudges how many rows match would otherwise do for every page.
    bool inKeyOrder = false;
    // The keys together may repeat (a table whose key is unique in practice
    // only): a page then ends only after every row that shares its last
    // row's keys, so the next page starts exactly after them.
    bool keysMayRepeat = false;

    TReportTable emptyTable() const { return TReportTable(columns, extra); }
};

// The whole list in one statement.
TReportTable SelectReportTable(db::Connection& c, const TReportQuery& q);

// How many rows the whole list has.
int CountReportRows(db::Connection& c, const TReportQuery& q);

class TReportPager {
public:
    // Reads from the start, or after the row whose keys are after (as
    // lastKeys() gave them), so a list stopped part way can be read on.
    TReportPager(db::Connection& c, TReportQuery q, QVariantList after = {});
    // Up to n further rows (n > 0); fewer only at the end of the list.
    TReportTable next(int n);
    bool done() const { return done_; }
    // The keys of the last row read; empty before the first.
    const QVariantList& lastKeys() const { return last_; }

private:
    db::Connection& c_;
    TReportQuery q_;
    QString first_, further_;
    QString tie_;       // the rows that share the last row's keys (keysMayRepeat)
    QVariantList last_; // the keys of the last row read; empty before the first page
    bool done_ = false;
    bool datesRead_ = false; // first_ and further_ read their dates as text, q_.params hold the bounds
};
