#pragma once
// "每日提醒": members whose birthday is today or soon, with a group SMS to
// them, and garments overdue or due within a chosen number of hours.

#include "counter/core/uBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class TBirthdayFill;

class TfrmDayRemind : public TfrmBase {
    Q_OBJECT
public:
    TfrmDayRemind(QWidget* owner, int functionId, const QString& caption);

    QTabWidget* tabs = nullptr;
    QStandardItemModel* birthdays = nullptr; // "姓名", "卡号", "卡类型", "电话", "生日", "地址"
    TBirthdayFill* BirthdayFill = nullptr;   // the list's first screen at once, the rest in pages
    QStandardItemModel* dues = nullptr; // "单号", "序号", "衣物名称", "收衣时间", "计划取衣时间", "类型"
    QRadioButton *rbToday = nullptr, *rbSoon = nullptr;
    QLineEdit* edtDay = nullptr;
    QComboBox* cbWarning = nullptr;
    QPushButton *btnQueryBirthDay = nullptr, *suiButton1 = nullptr, *btnQueryDue = nullptr;

public slots:
    void btnQueryBirthDayClick();
    void suiButton1Click();
    void QueryDueDates();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};
