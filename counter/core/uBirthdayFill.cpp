/*
 * Fills a list model page by page, driven by a timer that runs on the window's event loop. Start()
 * empties the model and reads the first page; each timeout appends one more until the pages are
 * done or a read fails. pages_ is the state all methods share: it is set only while a filling is
 * under way, and Stop() clears it.
 */
#include "counter/core/uBirthdayFill.h"

#include "counter/core/uBase.h"
#include "counter/core/uMainQueries.h"
#include "platform/ui/Keys.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

QTableView* NewReminderListView(QStandardItemModel* model, QWidget* parent)
{
    auto* v = new QTableView(parent);
    // The view does not take ownership of the model, so the model must be kept alive by its
    // creator.
    v->setModel(model);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setWordWrap(false);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    v->horizontalHeader()->setStretchLastSection(true);
    v->verticalHeader()->setVisible(false);
    ui::ShowByKeys(v);
    return v;
}

TBirthdayFill::TBirthdayFill(QStandardItemModel* list, QWidget* owner)
    : QObject(owner), list_(list), owner_(owner), timer_(new QTimer(this))
{
    // An interval of 0 fires as soon as pending events are handled, so input and painting get
    // their turn between pages.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (append(Page) && pages_)
            timer_->start();
    });
}

TBirthdayFill::~TBirthdayFill() = default;

void TBirthdayFill::Start(db::Connection& c, std::vector<std::pair<QDate, QDate>> ranges, bool validCardsOnly)
{
    Stop(); // a list still filling gives way to the new one
    list_->removeRows(0, list_->rowCount());
    pages_ = std::make_unique<TBirthdayPages>(c, std::move(ranges), validCardsOnly);
    // With the default sizes this asks for 100 rows here and for 2000 at each timeout.
    if (append(FirstPage) && pages_)
        timer_->start();
}

bool TBirthdayFill::append(int n)
{
    // No page is read while an error message of this one is up.
    timer_->stop();
    bool ok = false;
    TfrmBase::RunShowingDbError(owner_, [&] {
        for (const BirthdayRow& r : pages_->next(n)) {
            QList<QStandardItem*> items;
            // The order must match the model's columns.
            for (const QString& cell : {r.sCstName, r.sCardNo, r.sCardType, r.sTel, r.sBirthDay, r.sAddress})
                items << new QStandardItem(cell);
            list_->appendRow(items);
        }
        // Reached only when the whole page was added; a database error skips it, and append() then
        // returns false.
        ok = true;
    });
    if (!ok || !pages_ || pages_->done())
        Stop();
    return ok;
}

bool TBirthdayFill::Finish()
{
    // append() calls Stop() after the last page, which clears pages_ and ends the loop. With
    // nothing under way the result is true at once.
    while (pages_)
        if (!append(Page))
            return false;
    return true;
}

void TBirthdayFill::Stop()
{
    timer_->stop();
    pages_.reset();
}
