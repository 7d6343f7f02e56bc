#pragma once
// The manual run's dialog: replace the base data by the centre's, or run one
// upload with a chosen mode.

#include <QDialog>

class QDateEdit;
class QPushButton;
class QRadioButton;

namespace ostrine {

class TfrmOtherDataProc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOtherDataProc(QWidget* parent = nullptr);

    QRadioButton* rb1 = nullptr; // "上传未上传的数据"
    QRadioButton* rb3 = nullptr; // "上传指定数据"
    QRadioButton* rb2 = nullptr; // "重新上传所有数据"
    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QPushButton* Button1 = nullptr; // "下载基础资料"
    QPushButton* btnSave = nullptr; // "上传"
    QPushButton* btnCancel = nullptr;

    int Action = 0; // 1 base data, 2 upload

public slots:
    void Button1Click();
    void btnSaveClick();
};

} // namespace ostrine
