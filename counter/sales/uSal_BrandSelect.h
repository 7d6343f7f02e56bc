#pragma once
// The brand picker "品牌选择": the code list "品牌" with the brands' logos, in
// number order. An empty number box counts as a wrong number here.

#include "counter/sales/uSal_IconSelect.h"

class TfrmSal_BrandSelect : public TfrmSal_IconSelect {
    Q_OBJECT
public:
    explicit TfrmSal_BrandSelect(QWidget* owner = nullptr);
};
