#pragma once
// The processing steps of the washing centre. Numbers 0, 9 and 10 are kept
// for the system (9 quality check, 10 sending): no step is made with one,
// and steps 9 and 10 are never deleted.

#include "counter/core/uTableForm.h"

class TfrmCenter_WorkFlowSet : public TfrmTableForm {
    Q_OBJECT
public:
    TfrmCenter_WorkFlowSet(QWidget* owner, int functionId, const QString& titleText);
    static const TTableFormDesc& Description();

protected:
    bool QBaseInfoValidate(const QString& field, const QVariant& value) override;
    bool QBaseInfoBeforeDelete() override;
    void acNewExecute() override;
};
