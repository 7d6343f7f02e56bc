#pragma once
// The card list: member cards with their type, money, member and blacklist
// state, filtered by name, number, telephone, plate, address and type;
// exported to a spreadsheet; a card reported lost or the loss cancelled.

#include "counter/core/uBase.h"

#include <memory>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTableView;
class QStandardItemModel;

namespace counter {

class TtCst_CardType;

class TfrmCst_CardQuery : public TfrmBase {
    Q_OBJECT
public:
    TfrmCst_CardQuery(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmCst_CardQuery() override;

    QLineEdit *edtName, *edtCardNo, *edtTel, *edtIDCard, *edtAddress;
    QComboBox* cbCard;
    QTableView* grid;
    QStandardItemModel* model;
    QPushButton *btnQuery, *btnHang, *btnExport, *btnClose;

    // The card number of a list row; empty for the footer.
    QString CardNoAt(int row) const;

public slots:
    void btnQueryClick();
    void gridClick(int row);
    void btnHangClick();
    void btnExportClick();

protected:
    // Enter in a filter box runs the query.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void query();

    QGridLayout* filters_;
    std::unique_ptr<TtCst_CardType> types_;
    int current_ = -1;
};

} // namespace counter
