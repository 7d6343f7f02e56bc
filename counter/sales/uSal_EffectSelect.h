#pragma once
// The picker "洗后效果": ticks any of the after-wash effects (code list "洗后效果").

#include "counter/sales/uSal_CheckSelect.h"

class TfrmSal_EffectSelect : public TfrmSal_CheckSelect {
    Q_OBJECT
public:
    explicit TfrmSal_EffectSelect(QWidget* owner = nullptr);
};
