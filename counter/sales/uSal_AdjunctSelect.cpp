/*
 * Sets up the shared tick-list picker for accessories with its caption, code list and TConfig read
 * and write members.
 */
#include "counter/sales/uSal_AdjunctSelect.h"

#include "counter/core/uSysConfig.h"
#include "counter/sales/uSal_PickerTexts.h"

TfrmSal_AdjunctSelect::TfrmSal_AdjunctSelect(QWidget* owner)
    : TfrmSal_CheckSelect(
          {QStringLiteral("附件"), pickers::AdjunctList(), &TConfig::ReadAdjunct, &TConfig::WriteAdjunct}, owner)
{
    setObjectName(QStringLiteral("frmSal_AdjunctSelect"));
}
