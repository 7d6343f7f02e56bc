#pragma once
// A progress window a caller shows without waiting while it works, steps and
// then closes.

#include "counter/core/uBase.h"

class QProgressBar;

class TfrmProcessForm : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmProcessForm(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    QProgressBar* pb1 = nullptr; // 0 to 100 until the caller sets its range
};
