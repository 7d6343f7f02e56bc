#pragma once
// The company's names and contact data, one row for the shop database.

#include "counter/core/uBase.h"

#include <QStringList>
#include <vector>

class QLineEdit;

class TfrmSys_Corporation : public TfrmBase {
    Q_OBJECT
public:
    TfrmSys_Corporation(QWidget* owner, int functionId, const QString& titleText);

    // The columns shown, in the order of the boxes.
    static const QStringList& Fields();
    QLineEdit* Box(const QString& field) const;

    // "确定": writes a changed row (inserting it when the table has none),
    // then closes. A failed write shows the database's text and keeps the form open.
    void btnOKClick();

private:
    std::vector<QLineEdit*> boxes_;
    bool exists_ = false;
    bool changed_ = false;
};
