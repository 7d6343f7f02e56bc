#pragma once
// The rate each card type pays per service, set for many services at once.

#include "counter/core/uBase.h"
#include "counter/tables/uSystCst_CardRate.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;
class QTreeWidget;

class TfrmBas_CardRate : public TfrmBase {
    Q_OBJECT
public:
    TfrmBas_CardRate(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmBas_CardRate() override;

    // The rates of one card type, one row per service.
    void ShowType(int cardType);
    // Every stored rate below 100, of every card type.
    void ShowDiscounted();
    // Sets the ticked rows to the rate typed in the box, in one transaction.
    // False after "折扣输入错误" or a failed write (everything rolled back).
    bool UpdateRates();

    QTreeWidget* tvCardType = nullptr;
    QTableWidget* lvRate = nullptr;
    QLineEdit* edtRate = nullptr;
    QCheckBox* chkChoose = nullptr;
    QCheckBox* chkRate = nullptr;

private:
    void fillRateList(const QString& typeName = {});
    counter::TtCst_CardRate rates_;
};
