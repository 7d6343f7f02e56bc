/*
 * Sets up the check-list picker with the after-wash effects and the TConfig pair ReadEffect and
 * WriteEffect.
 */
#include "counter/sales/uSal_EffectSelect.h"

#include "counter/core/uSysConfig.h"
#include "counter/sales/uSal_PickerTexts.h"

TfrmSal_EffectSelect::TfrmSal_EffectSelect(QWidget* owner)
    : TfrmSal_CheckSelect(
          {QStringLiteral("洗后效果"), pickers::EffectList(), &TConfig::ReadEffect, &TConfig::WriteEffect}, owner)
{
    setObjectName(QStringLiteral("frmSal_EffectSelect"));
}
