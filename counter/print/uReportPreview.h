#pragma once
// The print preview of a page report: its pages as the printer will get
// them, printed from here on the report printer.

#include "platform/reports/Report.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    // queue: the printer (empty: the default printer); jobName names the job.
    TfrmReportPreview(reports::Template report, reports::DataSet data, QString queue, QString jobName,
                      QWidget* parent = nullptr);

    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    int PageCount() const { return pages_; }
    // Prints; the printer's reason when it refused the job, else empty.
    QString Print();

private:
    reports::Template report_;
    reports::DataSet data_;
    QString queue_;
    QString jobName_;
    int pages_ = 0;
};

// Shows the preview modally through the dialog seam.
void PreviewReport(const reports::Template& report, const reports::DataSet& data, const QString& queue,
                   const QString& jobName, QWidget* parent = nullptr);
