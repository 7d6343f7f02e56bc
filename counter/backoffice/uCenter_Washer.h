#pragma once
// The washing centre's workers, who choose themselves at the work-flow
// entry. Their password is kept as a hash (TfrmPasswordTableForm).

#include "counter/backoffice/uPasswordForm.h"

class TfrmCenter_Washer : public TfrmPasswordTableForm {
    Q_OBJECT
public:
    TfrmCenter_Washer(QWidget* owner, int functionId, const QString& titleText);
    static const TTableFormDesc& Description();

protected:
    void acNewExecute() override;
};
