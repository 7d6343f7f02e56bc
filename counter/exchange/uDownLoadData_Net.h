#pragma once
// The counter's exchange window: uploads the shop's new and changed rows to
// the centre and downloads base data, the blacklist and pictures from it,
// through the centre connection of the saved mode. It works only on a
// connection to the centre that its own "连接" opened, never on a second
// connection to the shop's database.

#include "counter/core/uBase.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}

class TfrmDownLoadData_Net : public TfrmBase {
    Q_OBJECT
public:
    TfrmDownLoadData_Net(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmDownLoadData_Net() override;

    QProgressBar* pb1 = nullptr; // rows of the table in hand
    QProgressBar* pb2 = nullptr; // steps of the run
    QLabel* lbInfo2 = nullptr;   // the current step
    QLabel* lbInfo = nullptr;    // the latest row error, or row left unsent and why
    QRadioButton* rb1 = nullptr; // "上传未上传的数据"
    QRadioButton* rb2 = nullptr; // "重新上传所有数据"
    QRadioButton* rb3 = nullptr; // "上传指定数据"
    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QLineEdit* edtYear = nullptr;
    QLineEdit* edtMonth = nullptr;
    QPushButton* sbConnect = nullptr;
    QPushButton* sbUpLoad = nullptr;
    QPushButton* sbDownLoad = nullptr;
    QPushButton* suiButton1 = nullptr; // "设置"
    QPushButton* sbCancel = nullptr;

    bool Running() const { return running_; }

public slots:
    void sbConnectClick();
    void sbUpLoadClick();
    void sbDownLoadClick();
    void suiButton1Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The year and month texts and a centre connection of this window's own;
    // the centre's connection when a run may start, else null (told why).
    db::Connection* checkRun();
    void setRunning(bool on);

    bool connected_ = false; // "连接" succeeded in this window
    bool running_ = false;
};
