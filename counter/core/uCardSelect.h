#pragma once
// The card choice of the member lookup: the cards found, one to pick.

#include "counter/core/uBase.h"

#include <utility>
#include <vector>

class QStandardItemModel;
class QTableView;

class TfrmCardSelect : public TfrmBase {
    Q_OBJECT
public:
    // cards: card number and holder's name of every row found, in order.
    TfrmCardSelect(QWidget* owner, const std::vector<std::pair<QString, QString>>& cards);

    QTableView* grid = nullptr;
    QString SelectedCardNo;

public slots:
    void btnOkClick();

private:
    QStandardItemModel* list_ = nullptr;
};
