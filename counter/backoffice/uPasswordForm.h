#pragma once
// A table editor for people who log in with a password (operators,
// washers). The password is typed twice in two unbound boxes and stored, in
// the same transaction as the row, as a salted hash made once from the typed
// text; the boxes never show a stored password, and leaving them empty keeps
// it.

#include "counter/core/uTableForm.h"

#include <functional>

class QLineEdit;
namespace db {
class Connection;
}

// The boxes of a person's row in Enter order: number, name, sex, identity
// card, address, post code, telephone.
std::vector<TTableFormBox> PersonBoxes();

class TfrmPasswordTableForm : public TfrmTableForm {
    Q_OBJECT
public:
    // Stores the hash of a typed password for a row's key; false after its
    // own "数据信息" box.
    using TSetPassword = std::function<bool(db::Connection&, const QString& key, const QString& password)>;

    TfrmPasswordTableForm(QWidget* owner, int functionId, const QString& titleText, const TTableFormDesc& desc,
                          int maxLength, TSetPassword setPassword);

    QLineEdit* edtPsw = nullptr;
    QLineEdit* edtConfirm = nullptr;

protected:
    bool QBaseInfoBeforePost() override;
    void QBaseInfoAfterScroll() override;
    void acSaveExecute() override;
    void acCancelExecute() override;
    void dsBaseInfoStateChange() override;

private:
    TSetPassword setPassword_;
};
