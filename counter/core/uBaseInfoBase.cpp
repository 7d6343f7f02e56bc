/*
 * Hands its constructor arguments on to TfrmInfoBase and sets an object name and title.
 */
#include "counter/core/uBaseInfoBase.h"

TfrmBaseInfoBase::TfrmBaseInfoBase(QWidget* owner, int functionId, const QString& titleText)
    : TfrmInfoBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmBaseInfoBase"));
    setWindowTitle(QStringLiteral("frmBaseInfoBase"));
}
