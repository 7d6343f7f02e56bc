/*
 * Draws a filled report as page images once, in the constructor, and stacks them in a scrolling
 * modal dialog. The dialog keeps its own copies of the template, the data, the queue and the job
 * name, so the print button sends the same report that was drawn. A refused job comes back from
 * Print as text and is shown over the dialog, which stays open either way.
 */
#include "counter/print/uReportPreview.h"

#include "counter/print/uPrintReceipt.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TfrmReportPreview::TfrmReportPreview(reports::Template report, reports::DataSet data, QString queue, QString jobName,
                                     QWidget* parent)
    : QDialog(parent), report_(std::move(report)), data_(std::move(data)), queue_(std::move(queue)),
      jobName_(std::move(jobName))
{
    setWindowTitle(QStringLiteral("打印预览"));
    resize(900, 700);
    auto* root = new QVBoxLayout(this);
    auto* pagesBox = new QWidget;
    auto* pagesLayout = new QVBoxLayout(pagesBox);
    const std::vector<QImage> pages = reports::RenderImages(report_, data_, 96);
    pages_ = static_cast<int>(pages.size());
    for (const QImage& page : pages) {
        auto* l = new QLabel(pagesBox);
        l->setPixmap(QPixmap::fromImage(page));
        l->setFrameShape(QFrame::Box);
        pagesLayout->addWidget(l, 0, Qt::AlignHCenter);
    }
    auto* scroll = new QScrollArea(this);
    // The box was created without a parent and belongs to the scroll area from here on. It takes
    // its size from its layout at this call, so the page labels have to be in it already.
    scroll->setWidget(pagesBox);
    scroll->setBackgroundRole(QPalette::Dark);
    root->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("打印"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        const QString e = Print();
        if (!e.isEmpty())
            ui::showMessage(PrinterFailureMessage(e), this);
    });
}

QString TfrmReportPreview::Print() { return reports::Print(report_, data_, queue_, jobName_); }

void PreviewReport(const reports::Template& report, const reports::DataSet& data, const QString& queue,
                   const QString& jobName, QWidget* parent)
{
    TfrmReportPreview preview(report, data, queue, jobName, parent);
    ui::execModal(preview);
}
