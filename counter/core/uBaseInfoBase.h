#pragma once
// The form the base-data maintenance forms derive from.

#include "counter/core/uInfoBase.h"

class TfrmBaseInfoBase : public TfrmInfoBase {
    Q_OBJECT
public:
    explicit TfrmBaseInfoBase(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());
};
