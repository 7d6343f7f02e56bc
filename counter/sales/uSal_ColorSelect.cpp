#include "counter/sales/uSal_ColorSelect.h"

#include "counter/core/uSysConfig.h"
#include "counter/sales/uSal_PickerTexts.h"

TfrmSal_ColorSelect::TfrmSal_ColorSelect(QWidget* owner)
    : TfrmSal_IconSelect({QStringLiteral("选择颜色"), pickers::ColorList(), QStringLiteral("请输入编号"), false,
                          &TConfig::ReadColor, &TConfig::WriteColor},
                         owner)
{
    setObjectName(QStringLiteral("frmSal_ColorSelect"));
}
