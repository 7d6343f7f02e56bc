#pragma once
// The picker "附件": ticks any of the accessories that come with the garment (code list "附件").

#include "counter/sales/uSal_CheckSelect.h"

class TfrmSal_AdjunctSelect : public TfrmSal_CheckSelect {
    Q_OBJECT
public:
    explicit TfrmSal_AdjunctSelect(QWidget* owner = nullptr);
};
