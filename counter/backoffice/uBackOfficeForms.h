#pragma once
// The back-office forms the main window opens: each by its action, function
// number and caption.

#include <QString>
#include <functional>
#include <vector>

class QWidget;
class TfrmBase;

struct TBackOfficeForm {
    const char* action;
    int functionId;
    QString caption;
    std::function<TfrmBase*(QWidget* owner)> create; // made with the function number and caption
};

const std::vector<TBackOfficeForm>& BackOfficeForms();

// Opens the form under its right ("你没权限" without it); true when it was shown.
bool OpenBackOfficeForm(const TBackOfficeForm& form, QWidget* owner);

// Registers every back-office form with the main window's form registry.
void RegisterBackOfficeForms();

// Backup, restore, data clearing and the reports (uReportForms.cpp).
void RegisterSafetyAndReportForms();
