/*
 * Sets up the shared icon picker for brands with its caption, code list, TConfig read and write
 * members and number prompt.
 */
#include "counter/sales/uSal_BrandSelect.h"

#include "counter/core/uSysConfig.h"
#include "counter/sales/uSal_PickerTexts.h"

TfrmSal_BrandSelect::TfrmSal_BrandSelect(QWidget* owner)
    : TfrmSal_IconSelect({QStringLiteral("品牌选择"), pickers::BrandList(), &TConfig::ReadBrand, &TConfig::WriteBrand,
                          QStringLiteral("请输入品牌编号"), true},
                         owner)
{
    setObjectName(QStringLiteral("frmSal_BrandSelect"));
}
