#pragma once
// The list tickets of the report forms and the stock-take on the receipt
// printer: the same head on every one (the shop's short name, the title, who
// printed it and when), a rule as wide as the roll, rows that go out in jobs
// of a limited size, and the end. Style 1 prints on the 88 mm roll, every
// other style on the 58 mm roll.

#include <QString>

#include <functional>
#include <memory>

struct TReceiptSettings;
class TReceiptPage;

class TReportTicket {
public:
    // wait receives the pause between two jobs in milliseconds; empty waits
    // while the window keeps working.
    TReportTicket(const TReceiptSettings& s, QString jobName, std::function<void(int ms)> wait = {});
    ~TReportTicket();
    TReportTicket(const TReportTicket&) = delete;
    TReportTicket& operator=(const TReportTicket&) = delete;

    // Lines 0 to 4: the company's short name centred by blanks, titleLine as
    // given, a blank line, "经办人：" + handler, "打印：" + the print time.
    void Head(const QString& titleLine, const QString& handler);
    void Line(const QString& text);
    void Rule();
    // The bytes a line holds, and the rule's length: 42 on style 1, else 32.
    int Columns() const;

    // The rows that follow are counted: once rowsPerJob of them stand in the
    // job and another one comes, the job goes out, the printer rests pauseMs,
    // and a new job starts with skipLines blank lines. A job is never sent
    // for rows that do not follow, so no job holds the end alone.
    void BeginBlocks(int rowsPerJob, int pauseMs, int skipLines);
    void Row(const QString& text);
    void EndBlocks() { rowsPerJob_ = 0; }

    // Prints the last job. The printer's first refusal, else empty; after a
    // refusal nothing more is sent.
    QString Finish();

private:
    void send();

    const TReceiptSettings& s_;
    QString jobName_;
    std::function<void(int)> wait_;
    std::unique_ptr<TReceiptPage> page_;
    int job_ = 1;
    int rowsPerJob_ = 0, pauseMs_ = 0, skipLines_ = 0, inJob_ = 0;
    QString error_;
};
