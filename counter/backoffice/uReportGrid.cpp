/*
 * Reads a report's rows on a thread of its own, shows them page by page with running sums, and
 * exports or prints the finished list. start() and setRows() begin a new list under a new
 * generation_, and steps posted for an older one are dropped. The reader hands its pages to
 * addPage() through the event loop until endFill() emits filled. readWhole() waits for that signal
 * and takes up a stopped list after lastKeys_; export and print call it before they use the table.
 */
#include "counter/backoffice/uReportGrid.h"

#include "counter/backoffice/uBackUp.h"
#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "platform/printers/Printers.h"
#include "platform/db/Connection.h"
#include "platform/offthread/OffThread.h"
#include "platform/reports/Report.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QAbstractTableModel>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QProgressBar>
#include <QSemaphore>
#include <QThread>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <stdexcept>

// Numbers are rounded for show: 3.456 as Money gives "3.46" and 12 gives "12.00". A null value
// gives an empty text, so it stays distinct from a zero.
QString FormatCell(const QVariant& v, TReportColumn::Fmt f)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (f) {
    case TReportColumn::Fmt::Money:
    case TReportColumn::Fmt::Percent: return QString::number(v.toDouble(), 'f', 2);
    case TReportColumn::Fmt::Int: return QString::number(v.toLongLong());
    case TReportColumn::Fmt::DateTime:
    case TReportColumn::Fmt::Date: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return {};
        return dt.toString(f == TReportColumn::Fmt::Date ? QStringLiteral("yyyy-MM-dd")
                                                         : QStringLiteral("yyyy-MM-dd hh:mm"));
    }
    case TReportColumn::Fmt::Text: break;
    }
    return v.toString();
}

// The counterpart of FormatCell() for files: values keep their type and full precision, so Money
// 3.456 stays 3.456. Both functions must treat a new Fmt alike, or the export would differ from
// the screen.
QVariant ExportCell(const QVariant& v, TReportColumn::Fmt f)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (f) {
    case TReportColumn::Fmt::Money:
    case TReportColumn::Fmt::Percent: return v.toDouble();
    case TReportColumn::Fmt::Int: return v.toLongLong();
    case TReportColumn::Fmt::DateTime:
        return v.toDateTime().isValid() ? QVariant(v.toDateTime()) : QVariant();
    case TReportColumn::Fmt::Date: return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : QVariant();
    case TReportColumn::Fmt::Text: break;
    }
    return v.toString();
}

// The range is half open, so the last day counts in full: from the 5th to the 5th gives >= the 5th
// 00:00 and < the 6th 00:00. An invalid date leaves its side open. The text added begins with "
// and ", so w.text must already hold a condition; the parameter names are fixed, so one Where has
// room for one such range.
void AppendDayRange(db::Where& w, const QString& column, const QDate& start, const QDate& end)
{
    if (start.isValid()) {
        w.text += QStringLiteral(" and ") + column + QStringLiteral(" >= :dtStart");
        db::SetParam(w.params, QStringLiteral(":dtStart"), QDateTime(start, QTime(0, 0)));
    }
    if (end.isValid()) {
        w.text += QStringLiteral(" and ") + column + QStringLiteral(" < :dtEnd");
        db::SetParam(w.params, QStringLiteral(":dtEnd"), QDateTime(end.addDays(1), QTime(0, 0)));
    }
}

// Reads a whole result into maps at once. Keys take the spelling of the column descriptions, or of
// extra, whatever letter case the database returns, so later lookups by field name can be exact.
TReportRows SelectReportRows(db::Connection& c, const QString& sql, const db::Params& params,
                             const TReportColumns& columns, const QStringList& extra)
{
    TReportRows rows;
    std::vector<const TReportColumn*> byIndex;
    c.select(sql, params, [&](const QSqlQuery& q) {
        const QSqlRecord rec = q.record();
        // The match of result columns to descriptions is worked out on the first row and reused
        // for the rest. The pointers lead into columns, which outlives the select.
        if (byIndex.empty()) {
            byIndex.assign(static_cast<size_t>(rec.count()), nullptr);
            for (int i = 0; i < rec.count(); ++i)
                for (const TReportColumn& col : columns)
                    if (col.field.compare(rec.fieldName(i), Qt::CaseInsensitive) == 0)
                        byIndex[static_cast<size_t>(i)] = &col;
        }
        QVariantMap row;
        for (int i = 0; i < rec.count(); ++i) {
            const TReportColumn* col = byIndex[static_cast<size_t>(i)];
            const QVariant v = q.value(i);
            if (!col) {
                // A column without a description is read as text, under the spelling in extra if
                // it is listed there and under its own name otherwise.
                QString name = rec.fieldName(i);
                for (const QString& e : extra)
                    if (e.compare(name, Qt::CaseInsensitive) == 0)
                        name = e;
                row.insert(name, db::Connection::readText(v));
                continue;
            }
            switch (col->fmt) {
            case TReportColumn::Fmt::Money:
            case TReportColumn::Fmt::Percent: row.insert(col->field, db::Connection::readDouble(v)); break;
            case TReportColumn::Fmt::Int: row.insert(col->field, db::Connection::readInt(v)); break;
            case TReportColumn::Fmt::DateTime:
            case TReportColumn::Fmt::Date: row.insert(col->field, db::Connection::readDateTime(v)); break;
            case TReportColumn::Fmt::Text: row.insert(col->field, db::Connection::readText(v)); break;
            }
        }
        rows.push_back(std::move(row));
    });
    return rows;
}

// A row without the field, or with text that is no number, adds 0.
double SumOf(const TReportRows& rows, const QString& field)
{
    double s = 0;
    for (const QVariantMap& r : rows)
        s += r.value(field).toDouble();
    return s;
}

// The grid's rows as a table model: each cell formatted when it is shown.
class TReportModel : public QAbstractTableModel {
public:
    // columns is kept by reference, so it must stay in place while the model is in use; the grid
    // passes its own columns_ member.
    TReportModel(const TReportColumns& columns, QObject* parent) : QAbstractTableModel(parent), columns_(columns) {}

    TReportTable table;

    // Replaces the whole table and maps each grid column to its field again, since the fields of a
    // new table may stand in another order. The reset signals enclose both changes, so a view
    // never draws with the old map and the new rows.
    void reset(TReportTable t)
    {
        beginResetModel();
        table = std::move(t);
        fieldOf_.clear();
        for (const TReportColumn& c : columns_)
            fieldOf_.push_back(table.indexOf(c.field));
        endResetModel();
    }
    void append(TReportTable page)
    {
        // Qt wants the last inserted row not to lie before the first, which an empty page would
        // break.
        if (page.empty())
            return;
        const int at = rowCount();
        // With 200 rows held and a page of 50, rows 200 to 249 are announced, and added after
        // that.
        beginInsertRows({}, at, at + static_cast<int>(page.rowCount()) - 1);
        table.append(std::move(page));
        endInsertRows();
    }
    // Not range-checked: column must be a valid grid column and reset() must have run.
    int fieldOf(int column) const { return fieldOf_[static_cast<size_t>(column)]; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Rows of a flat table have no children, so a valid parent counts 0.
        return parent.isValid() ? 0 : static_cast<int>(table.rowCount());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const TReportColumn& c = columns_[static_cast<size_t>(index.column())];
        if (role == Qt::DisplayRole)
            return FormatCell(table.value(static_cast<size_t>(index.row()), fieldOf(index.column())), c.fmt);
        // Numbers and dates go to the right; text falls through to the view's own alignment.
        if (role == Qt::TextAlignmentRole && c.fmt != TReportColumn::Fmt::Text)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
            return columns_[static_cast<size_t>(section)].heading;
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    const TReportColumns& columns_;
    std::vector<int> fieldOf_;
};

// A filling under way: its reader thread and what tells it to stop.
struct TReportFill {
    // Shared with the reader thread, so the flag exists as long as either side holds it.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    QThread* reader = nullptr;
    // Set by endFill() and kept after the reader is gone, for finishFill() to judge the result.
    QString error;

    // The flag has to go up before the wait: the reader looks at it between pages and every 50 ms
    // while it waits for room. Without it the window would stand still until the whole list had
    // been read.
    ~TReportFill()
    {
        stop->store(true);
        if (reader) {
            reader->wait(); // at most the page being read
            delete reader;
        }
    }
};

// sums_ takes its size from columns_, as the argument has already been moved from; columns_ must
// therefore be declared before sums_.
TReportGrid::TReportGrid(TReportColumns columns, QString footerLabel, QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)), footerLabel_(std::move(footerLabel)),
      sums_(columns_.size(), 0.0)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid = new QTableView(this);
    model_ = new TReportModel(columns_, this);
    // An empty reset builds the field map, which data() indexes without a check, before the view
    // gets the model.
    model_->reset(TReportTable(columns_, {}));
    grid->setModel(model_);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    // Tab leaves the list (for "停止" while it fills); a form whose rows
    // open something makes Enter do it (ui::ChooseByKeys again).
    ui::ShowByKeys(grid);
    layout->addWidget(grid, 1);
    auto* bottom = new QHBoxLayout;
    footer = new QLabel(this);
    footer->setObjectName(QStringLiteral("footer"));
    // The sums wrap rather than widen the window past the screen, which would
    // leave "停止" beyond its edge while the list fills.
    footer->setWordWrap(true);
    bottom->addWidget(footer, 1);
    progress = new QProgressBar(this);
    progress->setMinimumWidth(200);
    progress->setMaximumWidth(300);
    progress->setFormat(QStringLiteral("%v / %m"));
    btnStop = new QPushButton(QStringLiteral("停止"), this);
    progress->hide();
    btnStop->hide();
    bottom->addWidget(progress);
    bottom->addWidget(btnStop);
    layout->addLayout(bottom);
    // The selection model comes into being with setModel(), so this must follow it. The signal
    // carries -1 when no row is current.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { emit currentRowChanged(now.row()); });
    connect(btnStop, &QPushButton::clicked, this, &TReportGrid::stop);
    footer->setText(footerText());
}

// Stands here because the unique_ptr to TReportFill needs the complete type. Members are destroyed
// before the QWidget base, so the reader has ended while the object it posts to still exists.
TReportGrid::~TReportGrid() = default;

// Shows rows that are already in memory. They take the same way through addPage() as pages read
// from the database, so sums and footer work alike; with no query kept, readWhole() has nothing to
// resume.
void TReportGrid::setRows(const TReportRows& rows)
{
    fill_.reset();
    ++generation_;
    // Fields beyond the columns stay with the rows (a ticket or a click reads them).
    QStringList extra;
    for (const QVariantMap& r : rows)
        for (auto it = r.begin(); it != r.end(); ++it)
            if (!extra.contains(it.key()) &&
                std::none_of(columns_.begin(), columns_.end(), [&](const TReportColumn& c) { return c.field == it.key(); }))
                extra << it.key();
    TReportTable table(columns_, extra);
    QVariantList cells;
    for (const QVariantMap& r : rows) {
        cells.clear();
        // The cells follow the table's field order; a field a row lacks becomes an invalid value
        // and shows empty.
        for (int i = 0; i < table.fieldCount(); ++i)
            cells << r.value(table.fieldName(i));
        table.append(cells);
    }
    // The model begins with an empty table of the same fields, so the filled one can be appended
    // and summed as a single page.
    model_->reset(TReportTable(columns_, extra));
    clearSums();
    open_ = true;
    query_.reset();
    whole_ = true;
    addPage(std::move(table));
    grid->resizeColumnsToContents();
}

void TReportGrid::start(TReportQuery query, const db::ConnectionSettings& settings)
{
    fill_.reset(); // a list still filling gives way to the new one
    // Steps the old reader has already queued carry the former number and are dropped when they
    // arrive.
    ++generation_;
    model_->reset(query.emptyTable());
    clearSums();
    open_ = true;
    // A range of 0 to 0 shows a busy bar until countRows() brings the total.
    progress->setRange(0, 0);
    // The reader and the counter hold these shared copies, so a later start() can replace the
    // members without pulling them away.
    query_ = std::make_shared<const TReportQuery>(std::move(query));
    settings_ = std::make_shared<const db::ConnectionSettings>(settings);
    // These keys belong to the former list; passed on, they would have the new one begin past its
    // top.
    lastKeys_.clear();
    read(true);
    // Set after read(), which clears whole_; before it the footer could still pass for that of a
    // complete list.
    footer->setText(footerText());
}

// Starts a reader for the current query. From the start, the first page has its own size,
// FirstPage, and the rows are counted. Otherwise reading goes on after lastKeys_ with pages of
// size Page, under the same generation_ because the rows join the list already shown.
void TReportGrid::read(bool fromStart)
{
    const unsigned generation = generation_;
    progress->show();
    btnStop->show();
    btnStop->setEnabled(true);
    whole_ = false;
    stopped_ = false;
    // Esc in the window stops the filling before it closes anything.
    window()->installEventFilter(this);

    fill_ = std::make_unique<TReportFill>();
    const std::shared_ptr<std::atomic<bool>> stopped = fill_->stop;
    // Two permits limit the pages under way: pages 1 and 2 may both be queued, and page 3 waits
    // until page 1 is in the grid and its permit released.
    const auto room = std::make_shared<QSemaphore>(2);
    const int firstPage = fromStart ? FirstPage : Page, page = Page;
    // Everything the reader hands over goes through the window's event loop,
    // tagged with its filling, so a page of a list given up is dropped.
    const auto post = [this, generation](std::function<void(TReportGrid&)> step) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, step = std::move(step)] {
                // Compared on the window's thread, where generation_ is also changed, so no lock
                // is needed.
                if (generation == generation_)
                    step(*this);
            },
            Qt::QueuedConnection);
    };
    fill_->reader = QThread::create([query = query_, settings = settings_, after = lastKeys_, stopped, room, firstPage,
                                     page, post, fromStart] {
        QString error;
        bool whole = false;
        // No exception may leave the thread function; the text travels to endFill(), which shows
        // it on the window's thread.
        try {
            // Opened inside the thread, because Qt allows an SQL connection to be used only by the
            // thread that made it.
            db::Connection c;
            if (!OpenReportConnection(c, *settings))
                throw db::Error(c.lastError());
            TReportPager pages(c, *query, after);
            bool first = true;
            while (!pages.done() && !stopped->load()) {
                // Held by a shared pointer because std::function needs a step it can copy; a copy
                // then shares the page and does not duplicate its rows.
                auto rows = std::make_shared<TReportTable>(pages.next(first ? firstPage : page));
                // A page waits until the window has taken all but one of
                // those before it: pages read faster than they are shown
                // would flood its event loop.
                while (!room->tryAcquire(1, 50))
                    if (stopped->load())
                        break;
                // A page already read is posted even if a stop ended the wait for room. Rows and
                // keys arrive in one step, so lastKeys_ belongs to the last row shown, which is
                // where a resumed reading goes on.
                post([rows, room, keys = pages.lastKeys()](TReportGrid& g) {
                    g.addPage(std::move(*rows));
                    g.lastKeys_ = keys;
                    room->release();
                });
                // A list that ends with its first page needs no total, and a resumed reading keeps
                // the range it already has.
                if (first && fromStart && !pages.done() && !stopped->load())
                    post([](TReportGrid& g) { g.countRows(); });
                first = false;
            }
            // Stays false after a stop with rows left and after an exception, so the list is then
            // known to be incomplete.
            whole = pages.done();
        } catch (const db::Error& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        // Posted on success, stop and failure alike. Queued steps run in order, so endFill() comes
        // after the last page.
        post([error, whole](TReportGrid& g) {
            g.whole_ = whole;
            g.endFill(error);
        });
    });
    fill_->reader->start();
}

// Counts through a connection of its own, so the reader's query is not held up. It may finish
// after the list has ended or been replaced, which is why the callback looks at both the
// generation and the bar.
void TReportGrid::countRows()
{
    const unsigned generation = generation_;
    // Stays -1 when the connection does not open; the bar then remains a busy one.
    const auto total = std::make_shared<int>(-1);
    offthread::start(
        [query = query_, settings = settings_, count = CountRows, total] {
            db::Connection c;
            if (OpenReportConnection(c, *settings))
                *total = count(c, *query);
        },
        this,
        [this, generation, total] {
            // Without the count the bar only shows that reading goes on.
            if (generation != generation_ || *total < 0 || !progress->isVisible())
                return;
            progress->setRange(0, *total);
            // Counting and reading run side by side, so pages may be in already; the minimum keeps
            // the value in range if more rows were read than counted.
            progress->setValue(std::min(*total, static_cast<int>(model_->table.rowCount())));
        });
}

// Sets both groups of sums to zero. It also gives apart_->sums its size, as setApart() creates it
// empty and addPage() indexes it by column.
void TReportGrid::clearSums()
{
    std::fill(sums_.begin(), sums_.end(), 0.0);
    if (apart_) {
        apart_->sums.assign(columns_.size(), 0.0);
        apart_->rows = 0;
    }
}

// Rows whose field equals value are still listed but summed apart. Call it before the rows come
// in: it clears the sums, and rows already in the model are not added again.
void TReportGrid::setApart(const QString& field, const QString& value, const QString& caption)
{
    apart_ = std::make_unique<Apart>(Apart{field, value, caption, {}, 0});
    clearSums();
    footer->setText(footerText());
}

// Adds the page to the sums first and then moves it into the model, since it cannot be read after
// the move. Of the amounts 10, 20 and 5 with the last row set apart, sums_ gains 30 and
// apart_->sums gains 5.
void TReportGrid::addPage(TReportTable page)
{
    const bool firstScreen = model_->table.empty();
    const int apartField = apart_ ? page.indexOf(apart_->field) : -1;
    // Left empty when nothing is set apart or the page lacks that field; the table then sums whole
    // columns itself.
    std::vector<bool> apartRow(apartField >= 0 ? page.rowCount() : 0);
    for (size_t r = 0; r < apartRow.size(); ++r)
        apartRow[r] = page.value(r, apartField).toString() == apart_->value;
    if (apart_)
        apart_->rows += static_cast<size_t>(std::count(apartRow.begin(), apartRow.end(), true));
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].sum)
            continue;
        const int field = page.indexOf(columns_[i].field);
        if (apartRow.empty()) {
            sums_[i] += page.sum(field);
            continue;
        }
        for (size_t r = 0; r < apartRow.size(); ++r)
            (apartRow[r] ? apart_->sums[i] : sums_[i]) += page.value(r, field).toDouble();
    }
    model_->append(std::move(page));
    // A maximum of 0 means the total is not known yet, so there is no position to show.
    if (progress->isVisible() && progress->maximum() > 0)
        progress->setValue(std::min(progress->maximum(), static_cast<int>(model_->table.rowCount())));
    // Widths are fitted once, to the first rows, so the columns do not shift as later pages
    // arrive.
    if (firstScreen && !model_->table.empty())
        grid->resizeColumnsToContents();
    footer->setText(footerText());
}

// Ends a filling on the window's thread, whether it came to its end, was stopped or failed. The
// error is stored before filled is emitted, because finishFill() wakes on that signal and reads
// it.
void TReportGrid::endFill(const QString& error)
{
    window()->removeEventFilter(this);
    progress->hide();
    btnStop->hide();
    footer->setText(footerText()); // every page in, or the rows read so far
    if (fill_)
        fill_->error = error;
    if (!error.isEmpty()) {
        open_ = false; // a list that failed is neither printed nor exported
        // The error crossed the threads as text and is thrown again here, so it is shown as other
        // database errors of the forms are.
        TfrmBase::RunShowingDbError(this, [&] { throw db::Error(error); });
    }
    emit filled(error);
    if (fill_) {
        // The reader has posted its last word: it ends now.
        fill_->reader->wait();
        delete fill_->reader;
        // filling() tests this pointer, so clearing it marks the end; fill_ itself stays for its
        // error.
        fill_->reader = nullptr;
    }
}

// Only asks the reader to stop and returns at once. The reader still hands over the page it has
// read, and endFill() then clears up; the rows shown so far stay.
void TReportGrid::stop()
{
    if (fill_) {
        fill_->stop->store(true);
        stopped_ = true;
    }
    // Stays disabled until read() starts again, so a second press has no effect.
    btnStop->setEnabled(false);
}

bool TReportGrid::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == window() && ui::IsEscPress(e) && filling()) {
        stop();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// fill_ outlives its reader, so its presence alone does not mean that reading goes on.
bool TReportGrid::filling() const { return fill_ && fill_->reader; }

namespace {

// While a list is read to its end (for export or print) its window waits,
// painting; of the clerk's input in that window only the list's "停止" (and
// Esc, which presses it) is taken, so the wait can be ended and nothing else
// acts on a list half read. Other windows (a message box of the reading) take
// their input as ever.
class OnlyStopTakesInput final : public QObject {
public:
    // Installed on the application, so it sees input before the widgets do. Its life is the scope
    // in finishFill(), whose end gives the window its input back.
    explicit OnlyStopTakesInput(QPushButton* stop) : stop_(stop) { qApp->installEventFilter(this); }
    ~OnlyStopTakesInput() override { qApp->removeEventFilter(this); }
    OnlyStopTakesInput(const OnlyStopTakesInput&) = delete;
    OnlyStopTakesInput& operator=(const OnlyStopTakesInput&) = delete;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::Close:
            break;
        // Painting, timers and queued calls must pass, or the pages being waited for would never
        // arrive.
        default:
            return false;
        }
        if (!o->isWidgetType())
            return false; // the widget it goes to is asked next
        auto* w = static_cast<QWidget*>(o);
        if (w->window() != stop_->window())
            return false;
        // stop() disables the button, so a repeated Esc does not press it again.
        if (ui::IsEscPress(e) && stop_->isEnabled())
            stop_->click();
        // True swallows the event. The button and its child widgets are let through; other widgets
        // of this window get no input.
        return w != stop_ && !stop_->isAncestorOf(w);
    }

private:
    QPushButton* stop_;
};

} // namespace

// Waits in an event loop of its own, because pages arrive as queued calls and a blocking wait
// would hold them up. True means no error, which includes a stopped list and one that never had a
// reader; whole_ tells whether it is complete.
bool TReportGrid::finishFill()
{
    if (filling()) {
        QEventLoop loop;
        // filled is emitted on this same thread, so it cannot slip by between the test above and
        // exec().
        connect(this, &TReportGrid::filled, &loop, &QEventLoop::quit);
        const OnlyStopTakesInput onlyStop(btnStop);
        loop.exec();
    }
    return !fill_ || fill_->error.isEmpty();
}

// Lets a running filling end and, if rows are still missing, reads on once. If that reading is
// stopped too, the answer is false and the rows so far stay in the grid. A failed list is not open
// and is not taken up again.
bool TReportGrid::readWhole()
{
    if (!finishFill())
        return false;
    if (!whole_ && query_ && open_) {
        // Stopped part way: the rest is read on from the last row shown.
        read(false);
        if (!finishFill())
            return false;
    }
    // Rows given by setRows() have no query and count as whole.
    return whole_ || !query_;
}

// May wait for the reader. After a stop or a failure it returns the rows read so far, so a caller
// that needs them all must ask readWhole() itself.
TReportRows TReportGrid::rows()
{
    readWhole();
    return model_->table.toMaps();
}

size_t TReportGrid::rowCount() const { return model_->table.rowCount(); }

QVariant TReportGrid::value(size_t row, const QString& field) const { return model_->table.value(row, field); }

const TReportTable& TReportGrid::table() const { return model_->table; }

QString TReportGrid::footerText() const
{
    const auto sumsOf = [this](const std::vector<double>& sums, bool all) {
        QStringList parts;
        for (size_t i = 0; i < columns_.size(); ++i) {
            const TReportColumn& c = columns_[i];
            // The main sums show even at zero, so all is true for them; the rows set apart list
            // only sums that are not zero. A summed column that is not Int is shown with two
            // decimals.
            if (c.sum && (all || sums[i] != 0))
                parts << c.heading + QLatin1Char(' ') +
                             FormatCell(sums[i], c.fmt == TReportColumn::Fmt::Int ? c.fmt : TReportColumn::Fmt::Money);
        }
        return parts.join(QStringLiteral("  "));
    };
    // Sums of a list not read whole are no totals.
    const bool partial = query_ && !whole_;
    // A list stopped after 400 rows reads "已停止，已读 400 行合计：" in place of footerLabel_, followed by
    // the sums of those 400 rows.
    QString t = partial ? QStringLiteral("已读 %1 行合计：").arg(model_->table.rowCount()) : footerLabel_;
    if (partial && stopped_)
        t.prepend(QStringLiteral("已停止，"));
    const QString sums = sumsOf(sums_, true);
    if (!sums.isEmpty())
        t += QStringLiteral("  ") + sums;
    // Three rows set apart with 15 in a summed money column add the caption, "3 行未计入：", the
    // column's heading and 15.00, all in brackets. With no such row the bracket is left out.
    if (apart_ && apart_->rows > 0) {
        t += QStringLiteral("  （%1 %2 行未计入").arg(apart_->caption).arg(apart_->rows);
        const QString apartSums = sumsOf(apart_->sums, false);
        if (!apartSums.isEmpty())
            t += QStringLiteral("：") + apartSums;
        t += QStringLiteral("）");
    }
    return t;
}

namespace {

// Exports the grid's whole list in the layout (title for the string table's,
// defaultName offered for the grid writer's). The file dialog and the last
// word stay on the window's thread; the rows are written and saved away from
// it while a progress window counts them and "停止" gives the export up
// before its save. The worker formats each cell from the compact rows as the
// grid shows it and touches no widget; the progress window takes all input,
// so the list stays as it is until the worker has ended.
void exportWholeList(TReportGrid& grid, TExportLayout layout, const QString& title, const QString& defaultName)
{
    if (!grid.isOpen())
        return;
    if (!grid.readWhole()) {
        // A reading that failed has said why; one stopped again exports nothing.
        if (grid.isOpen())
            TellExportStopped(grid.window());
        return;
    }
    QWidget* owner = grid.window();
    const QString file = AskExportFile(layout, owner, defaultName);
    if (file.isEmpty())
        return;
    const TReportTable& table = grid.table();
    const std::vector<int> shown = VisibleGridColumns(*grid.grid);
    QStringList headings;
    // Each field is looked up by name once here, so the worker can fetch cells by index. Headings
    // and cells are filled in the same loop and must stay in step.
    std::vector<std::pair<int, TReportColumn::Fmt>> cells; // field and format of each column written
    for (int c : shown) {
        const TReportColumn& column = grid.columns()[static_cast<size_t>(c)];
        headings << column.heading;
        cells.emplace_back(table.indexOf(column.field), column.fmt);
    }
    // The table is borrowed by reference and must not change before RunWithProgress() returns; the
    // small list of cells is copied into the function.
    const TExportRows rows =
        GridExportRows(layout, title, headings, table.rowCount(), [&table, cells](size_t r, QVariantList& out) {
            for (const auto& [field, fmt] : cells)
                out << ExportCell(table.value(r, field), fmt);
        });
    if (layout == TExportLayout::StringTable)
        SelectLastGridRow(*grid.grid);

    TWorkProgress progress;
    progress.total = static_cast<int>(rows.count);
    TExportResult result;
    RunWithProgress(
        owner, QStringLiteral("正在导出..."),
        [&] {
            // The callback works both ways: it takes the number of rows written for the progress
            // window and answers false once the export was stopped.
            result = WriteExport(layout, file, rows, [&progress](size_t written) {
                progress.done = static_cast<int>(written);
                return !progress.stopped;
            });
        },
        &progress, true);
    TellExportResult(owner, file, result);
}

} // namespace

void ExportReportGrid(TReportGrid& grid, const QString& title)
{
    exportWholeList(grid, TExportLayout::StringTable, title, {});
}

// Lays out one row of period, boxes and buttons above the grid. boxes_ starts empty between the
// period and the stretch, so what a form adds with addBox() lands there in the order of the calls.
TReportPage::TReportPage(TReportColumns columns, const QString& footerLabel, QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // The dates and their labels share one widget, so hiding it takes them all away and leaves the
    // period out of the printout.
    period_ = new QWidget;
    auto* dates = new QHBoxLayout(period_);
    dates->setContentsMargins(0, 0, 0, 0);
    dtpStart = NewDatePicker(Clock::today().addDays(-1));
    dtpEnd = NewDatePicker(Clock::today());
    dates->addWidget(new QLabel(QStringLiteral("起止时间")));
    dates->addWidget(dtpStart);
    dates->addWidget(new QLabel(QStringLiteral("至")));
    dates->addWidget(dtpEnd);
    row->addWidget(period_);
    boxes_ = new QHBoxLayout;
    row->addLayout(boxes_);
    row->addStretch();
    query = new QPushButton(QStringLiteral("查询"));
    print = new QPushButton(QStringLiteral("打印"));
    exportXls = new QPushButton(QStringLiteral("导出"));
    for (QPushButton* b : {query, print, exportXls})
        row->addWidget(b);
    v->addLayout(row);
    // The period is taken as the query starts (before the form's own
    // handler), so a print tells the period of the list it prints.
    connect(query, &QPushButton::clicked, this, [this] {
        // isHidden() is true when the period itself was hidden, not merely because the page is not
        // on screen yet. The text is fixed at the query, so dates changed later do not reach the
        // print.
        queriedPeriod_ = period_->isHidden() ? QString()
                                             : QStringLiteral("起止时间：") +
                                                   dtpStart->date().toString(QStringLiteral("yyyy-MM-dd")) +
                                                   QStringLiteral(" 至 ") +
                                                   dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd"));
    });
    grid = new TReportGrid(std::move(columns), footerLabel);
    grids_ = new QHBoxLayout;
    grids_->addWidget(grid, 3);
    v->addLayout(grids_, 1);
}

TReportGrid* TReportPage::addSideGrid(TReportColumns columns, const QString& footerLabel)
{
    auto* side = new TReportGrid(std::move(columns), footerLabel);
    // Stretch 2 against the main grid's 3: of 1000 pixels, spacing aside, the main grid gets 600
    // and one side grid 400.
    grids_->addWidget(side, 2);
    return side;
}

void TReportPage::addBox(const QString& caption, QWidget* box)
{
    if (!caption.isEmpty())
        boxes_->addWidget(new QLabel(caption));
    boxes_->addWidget(box);
}

QComboBox* TReportPage::addOperatorBox(const std::vector<std::pair<QString, QString>>& operators)
{
    auto* box = new QComboBox;
    box->setMinimumWidth(120);
    // The empty first item has empty data, for a query without a chosen operator.
    box->addItem(QString(), QString());
    for (const auto& [id, name] : operators) {
        box->addItem(name + QStringLiteral(" ") + id, id);
        // The name is kept apart from the shown text, which also holds the id, so it can be read
        // without cutting that text up.
        box->setItemData(box->count() - 1, name, OperatorNameRole);
    }
    addBox(QStringLiteral("收 银 员"), box);
    return box;
}

// Call it once per page: each call connects the buttons anew, so a second one would make a click
// print and export twice. An empty printColumns prints the grid's own columns.
void TReportPage::setOutput(const QString& printTitle, bool a4, const QString& exportName, TReportColumns printColumns)
{
    connect(print, &QPushButton::clicked, this, [this, printTitle, a4, printColumns = std::move(printColumns)] {
        // Nothing is printed without an open list, nor from one that could not be read to its end.
        if (!grid->isOpen() || !grid->readWhole())
            return;
        QStringList subtitle{queriedPeriod_,
                             QStringLiteral("打印时间：") + Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm"))};
        // A page with a hidden period has an empty first entry; removing it keeps the join from
        // starting with blanks.
        subtitle.removeAll(QString());
        const QString error = PrintReportList(printTitle, a4, printColumns.empty() ? grid->columns() : printColumns,
                                              grid->table(), subtitle.join(QStringLiteral("    ")));
        if (!error.isEmpty())
            ui::showMessage(error, this);
    });
    connect(exportXls, &QPushButton::clicked, this,
            [this, exportName] { exportWholeList(*grid, TExportLayout::GridSheet, {}, exportName); });
}

QDateEdit* NewDatePicker(const QDate& day, QWidget* parent)
{
    auto* d = new QDateEdit(day, parent);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// The pairs hold the id first and the name second, as addOperatorBox() unpacks them.
std::vector<std::pair<QString, QString>> LoadOperators(db::Connection& c)
{
    std::vector<std::pair<QString, QString>> ops;
    c.select(QStringLiteral("select sEmployeeID, sEmployeeName from tSys_Operator order by sEmployeeID"), {},
             [&](const QSqlQuery& q) {
                 ops.emplace_back(db::Connection::readText(q.value(0)), db::Connection::readText(q.value(1)));
             });
    return ops;
}

namespace {

// Makes a label at the top of its band: y is not set here, so callers that want it lower change it
// afterwards. Fields and lines start from it too and replace the type.
reports::Element text(double x, double w, double h, const QString& s, double size, bool bold, const char* align)
{
    reports::Element e;
    e.type = QStringLiteral("label");
    e.x = x;
    e.w = w;
    e.h = h;
    e.text = s;
    e.size = size;
    e.bold = bold;
    e.align = QString::fromLatin1(align);
    return e;
}

// The room kept clear inside each side of a printed column.
constexpr double kCellPaddingMm = 1;

// The patterns repeat those of FormatCell(), so paper and screen agree; a change to one needs the
// other. Text gets an empty pattern.
QString printFormat(TReportColumn::Fmt f)
{
    switch (f) {
    case TReportColumn::Fmt::Money:
    case TReportColumn::Fmt::Percent: return QStringLiteral("0.00");
    case TReportColumn::Fmt::Int: return QStringLiteral("0");
    case TReportColumn::Fmt::DateTime: return QStringLiteral("yyyy-MM-dd hh:mm");
    case TReportColumn::Fmt::Date: return QStringLiteral("yyyy-MM-dd");
    case TReportColumn::Fmt::Text: break;
    }
    return {};
}

} // namespace

// Builds a page of title, heading, detail and summary bands, then a data pipeline that feeds the
// detail from the table. The text returned comes from reports::Print; setOutput() takes an empty
// one as success.
QString PrintReportList(const QString& title, bool a4, const TReportColumns& columns, const TReportTable& table,
                        const QString& subtitle)
{
    reports::Template t;
    // Without a4 the template's own page size stays.
    if (a4) {
        t.pageWidth = 210;
        t.pageHeight = 297;
    }
    const double width = t.pageWidth - t.marginLeft - t.marginRight;
    double total = 0;
    for (const TReportColumn& c : columns)
        total += c.widthMm;
    // Columns are narrowed to fit but not widened: 250 mm of columns on 200 mm of paper gives 0.8,
    // so a 25 mm column prints 20 mm wide.
    const double scale = total > width ? width / total : 1;

    reports::Band titleBand;
    titleBand.kind = QStringLiteral("title");
    titleBand.height = 12;
    titleBand.elements.push_back(text(0, width, 9, title, 14, true, "center"));
    if (!subtitle.isEmpty()) {
        titleBand.elements.push_back(text(0, width, 5, subtitle, 9, false, "left"));
        // The title takes the first 9 mm; the subtitle runs from 10 to 15 mm, so the band grows
        // from 12 to 17 to hold it.
        titleBand.elements.back().y = 10;
        titleBand.height = 17;
    }
    reports::Band header;
    header.kind = QStringLiteral("header");
    header.height = 7;
    reports::Band detail;
    detail.kind = QStringLiteral("detail");
    // The fields, the sums and the data set below use this same name; it is what joins the bands
    // to the rows.
    detail.pipeline = QStringLiteral("Detail");
    detail.height = 5.5;
    reports::Band summary;
    summary.kind = QStringLiteral("summary");
    summary.height = 8;
    double left = 0;
    bool labelled = false;
    for (const TReportColumn& c : columns) {
        // Each cell sits inside its column with a margin on either side, so
        // a right-aligned cell and a left-aligned one beside it (a time and
        // an operator) stay apart; the columns keep their widths.
        const double column = c.widthMm * scale;
        // Thin columns give up less room: one of 2 mm keeps 0.5 mm clear on each side and 1 mm for
        // its text, while from 4 mm upwards the full 1 mm applies.
        const double pad = std::min(kCellPaddingMm, column / 4);
        const double x = left + pad, w = column - 2 * pad;
        left += column;
        const char* align = c.fmt == TReportColumn::Fmt::Text ? "left" : "right";
        header.elements.push_back(text(x, w, 6, c.heading, 9, true, align));
        reports::Element f = text(x, w, 5, {}, 9, false, align);
        f.type = QStringLiteral("field");
        f.pipeline = detail.pipeline;
        f.field = c.field;
        f.format = printFormat(c.fmt);
        detail.elements.push_back(f);
        if (c.sum) {
            // Copied from the detail field, so the sum stands under its column with the same width
            // and alignment.
            reports::Element s = f;
            s.type = QStringLiteral("sum");
            s.y = 2;
            s.bold = true;
            if (c.fmt != TReportColumn::Fmt::Int)
                s.format = QStringLiteral("0.00");
            summary.elements.push_back(s);
        } else if (!labelled) {
            // The label goes into the first column that is not summed; if all columns are summed
            // there is no label.
            summary.elements.push_back(text(x, w, 5, QStringLiteral("合计:"), 9, true, "left"));
            summary.elements.back().y = 2;
            labelled = true;
        }
    }
    reports::Element rule = text(0, width, 0.3, {}, 9, false, "left");
    rule.type = QStringLiteral("line");
    summary.elements.push_back(rule);
    t.bands = {titleBand, header, detail, summary};

    reports::DataSet data;
    reports::Pipeline& p = data[detail.pipeline];
    for (const TReportColumn& c : columns)
        p.fields << c.field;
    // The job reads a copy of the compact rows (the job may outlive the
    // window's list), each printed field found once by name.
    const auto rows = std::make_shared<const TReportTable>(table);
    QHash<QString, int> fieldOf;
    for (const TReportColumn& c : columns)
        fieldOf.insert(c.field, rows->indexOf(c.field));
    p.sourceRows = rows->rowCount();
    // The function shares ownership of the copied rows, so they live as long as the job keeps it.
    // A name that is not among the printed columns is looked up as index -1.
    p.cell = [rows, fieldOf](size_t row, const QString& field) { return rows->value(row, fieldOf.value(field, -1)); };
    // A PDF folder given relative to the program folder, as the other
    // printouts take it, not to wherever the program was started from.
    const QString printer =
        printers::anchorPdfQueue(ReportPrinterName, dmDatabase ? dmDatabase->ProgramFolder() : QString());
    const QString queue = printers::queueOf(printer, ReportPrinterIndex);
    return reports::Print(t, data, queue, title);
}
