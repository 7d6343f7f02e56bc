#pragma once
// "营业汇总": the shift sums of any period over every POS and every operator,
// shown as the closing text and printed on the receipt printer. Nothing is
// saved.

#include "counter/core/uBase.h"

#include <QTime>
#include <memory>
#include <utility>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
namespace counter {
class TtSal_Record;
}

// The summary's default times of day, poscfg.ini [Pos] StartTime and EndTime
// ("hh:mm"); both 06:00 when either is missing or unreadable.
std::pair<QTime, QTime> ReadSummaryTimes(const QString& programFolder);
void WriteSummaryTimes(const QString& programFolder, const QTime& start, const QTime& end);

class TfrmSal_ExchangStat : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSal_ExchangStat(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
    ~TfrmSal_ExchangStat() override;

    QDateEdit* dtpStartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QTimeEdit* dtpEndTime = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* bbNext = nullptr;
    QPushButton* bbPrint = nullptr;
    QPushButton* btnCancel = nullptr;

    std::unique_ptr<counter::TtSal_Record> Records;

public slots:
    void bbNextClick();
    void bbPrintClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void compute();
    bool shown_ = false;
};
