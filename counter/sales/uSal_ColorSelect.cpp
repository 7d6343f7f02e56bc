/*
 * Sets up the icon picker for colours with a title, the colour list and the TConfig functions
 * ReadColor and WriteColor.
 */
#include "counter/sales/uSal_ColorSelect.h"

#include "counter/core/uSysConfig.h"
#include "counter/sales/uSal_PickerTexts.h"

TfrmSal_ColorSelect::TfrmSal_ColorSelect(QWidget* owner)
    : TfrmSal_IconSelect({QStringLiteral("选择颜色"), pickers::ColorList(), &TConfig::ReadColor, &TConfig::WriteColor},
                         owner)
{
    setObjectName(QStringLiteral("frmSal_ColorSelect"));
}
