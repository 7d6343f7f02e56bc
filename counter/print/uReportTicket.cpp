/*
 * Builds a ticket line by line on a receipt page and prints it as one or more jobs. Counted rows
 * go through Row, which sends a full page, waits and continues on a new one; Finish sends the page
 * that is left, so without it the last rows are not printed. The first error stays in error_ and
 * stops later sends. The settings are held by reference and must outlive the ticket.
 */
#include "counter/print/uReportTicket.h"

#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/print/uReceiptPage.h"
#include "platform/text/Gbk.h"

#include <QEventLoop>
#include <QTimer>

namespace {

std::unique_ptr<TReceiptPage> newPage(const TReceiptSettings& s)
{
    return s.nPrintor == 1 ? std::make_unique<TReceiptPage>(88, 42) : std::make_unique<TReceiptPage>(58, 32);
}

void waitKeepingWindowAlive(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TReportTicket::TReportTicket(const TReceiptSettings& s, QString jobName, std::function<void(int)> wait)
    : s_(s), jobName_(std::move(jobName)), wait_(std::move(wait)), page_(newPage(s))
{
}

TReportTicket::~TReportTicket() = default;

int TReportTicket::Columns() const { return page_->Columns(); }

void TReportTicket::Head(const QString& titleLine, const QString& handler)
{
    // Centred by blanks: the face is monospaced, a blank as wide as an "r".
    const int nameBytes = int(gbk::byteLength(s_.CompanyShortName));
    // Half the name's bytes go left of column 22: 8 bytes give 22 - 4 = 18 blanks, 44 or more give
    // none.
    Line(QString(std::max(0, 22 - nameBytes / 2), u' ') + s_.CompanyShortName);
    Line(titleLine);
    Line(QStringLiteral("  "));
    Line(QStringLiteral("经办人：") + handler);
    Line(QStringLiteral("打印：") + s_.Now.toString(QStringLiteral("yyMMdd hh:mm")));
}

void TReportTicket::Line(const QString& text) { page_->Line(text); }

void TReportTicket::Rule() { page_->Rule(); }

void TReportTicket::BeginBlocks(int rowsPerJob, int pauseMs, int skipLines)
{
    rowsPerJob_ = rowsPerJob;
    pauseMs_ = pauseMs;
    skipLines_ = skipLines;
    inJob_ = 0;
}

void TReportTicket::Row(const QString& text)
{
    // Checked before the row is added: with 3 rows per job and 6 rows, the fourth sends the first
    // job and Finish sends rows 4 to 6.
    if (rowsPerJob_ > 0 && inJob_ == rowsPerJob_) {
        send();
        if (error_.isEmpty() && pauseMs_ > 0) {
            if (wait_)
                wait_(pauseMs_);
            else
                waitKeepingWindowAlive(pauseMs_);
        }
        page_ = newPage(s_);
        for (int i = 0; i < skipLines_; ++i)
            page_->Blank();
        inJob_ = 0;
    }
    Line(text);
    ++inJob_;
}

void TReportTicket::send()
{
    if (error_.isEmpty())
        error_ = page_->Print(ReceiptQueue(s_), QStringLiteral("%1-%2").arg(jobName_).arg(job_++));
}

QString TReportTicket::Finish()
{
    send();
    return error_;
}
