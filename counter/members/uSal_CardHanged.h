#pragma once
// The blacklist: cards reported lost (and, from the card return, cards taken
// back). Adding a card makes its row invalid, deleting the entry makes it
// valid again; "导出" copies the list onto the handheld terminals' memory card.

#include "counter/core/uTableForm.h"

class QAction;

namespace counter {

class TfrmSal_CardHanged : public TfrmTableForm {
    Q_OBJECT
public:
    TfrmSal_CardHanged(QWidget* owner, int functionId, const QString& titleText);

    QAction* tbCard = nullptr; // "导出"

    static const TTableFormDesc& Description();

public slots:
    void tbCardClick();

protected:
    bool QBaseInfoBeforePost() override;
    bool QBaseInfoBeforeDelete() override;
    void acModifyExecute() override;

private:
    bool reissued(const QString& cardNo);
};

} // namespace counter
