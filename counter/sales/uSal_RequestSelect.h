#pragma once
// The picker "客户要求": ticks any of the customer's requests (code list "客户要求").

#include "counter/sales/uSal_CheckSelect.h"

class TfrmSal_RequestSelect : public TfrmSal_CheckSelect {
    Q_OBJECT
public:
    explicit TfrmSal_RequestSelect(QWidget* owner = nullptr);
};
