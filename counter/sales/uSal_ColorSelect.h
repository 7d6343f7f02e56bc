#pragma once
// The colour picker "选择颜色": the code list "颜色" as pictures, in number order.

#include "counter/sales/uSal_IconSelect.h"

class TfrmSal_ColorSelect : public TfrmSal_IconSelect {
    Q_OBJECT
public:
    explicit TfrmSal_ColorSelect(QWidget* owner = nullptr);
};
