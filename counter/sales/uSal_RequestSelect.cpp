/*
 * Configures the shared check-list picker with a title, the request code list and the TConfig
 * methods ReadRequest and WriteRequest.
 */
#include "counter/sales/uSal_RequestSelect.h"

#include "counter/core/uSysConfig.h"
#include "counter/sales/uSal_PickerTexts.h"

TfrmSal_RequestSelect::TfrmSal_RequestSelect(QWidget* owner)
    : TfrmSal_CheckSelect(
          {QStringLiteral("客户要求"), pickers::RequestList(), &TConfig::ReadRequest, &TConfig::WriteRequest}, owner)
{
    setObjectName(QStringLiteral("frmSal_RequestSelect"));
}
