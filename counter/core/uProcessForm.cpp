/*
 * Lays out a small fixed-size window with a waiting text above a progress bar, which the caller
 * moves through pb1.
 */
#include "counter/core/uProcessForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TfrmProcessForm::TfrmProcessForm(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmProcessForm"));
    setWindowTitle(QStringLiteral("进度条"));
    // CustomizeWindowHint with only the title hint leaves the title bar without a close button
    // while the caller works.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* text = new QLabel(QStringLiteral("请稍后..."), this);
    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setRange(0, 100);
    pb1->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(pb1);
    setFixedSize(320, 80);
}
