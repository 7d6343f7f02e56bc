#pragma once
// "短信群发": one text to a list of names and mobile numbers, with the count
// of messages left on the SMS account.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

// What a bulk send did.
struct TSmsBulkCounts {
    int sent = 0, failed = 0, notTried = 0;
    QString firstProblem;
};

class TfrmSmsSend : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSmsSend(QWidget* owner = nullptr);

    // The caller's lists (names and mobile numbers, same order); shown
    // ticked when the window opens with FillFlag 1.
    QStringList Names, Mobiles;
    int FillFlag = 0;

    QTableView* grid = nullptr;
    QStandardItemModel* list = nullptr; // "发送否", "姓名", "手机号码", "发送结果"
    QPlainTextEdit* memText = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lblLeft = nullptr;
    QPushButton *btnAdd = nullptr, *btnDelete = nullptr, *btnSend = nullptr, *btnQuery = nullptr, *btnClose = nullptr;

    // The counts of the last send.
    TSmsBulkCounts LastCounts;

public slots:
    void btnAddClick();
    void btnDeleteClick();
    void btnSendClick();
    void btnQueryClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void addRow(bool checked, const QString& name, const QString& mobile);
    void postEdit();
    bool filled_ = false;
};
