#pragma once
// The backup and restore forms of the shop database, for both database kinds;
// the copying itself is in uBackupStore.

#include "counter/core/uBase.h"

#include <functional>

class QLineEdit;
class QPushButton;
class TdmDatabase;

// Runs work away from the window's thread while a progress window shows;
// the window keeps painting. work must not touch widgets or the shop
// connection.
void RunWithProgress(QWidget* parent, const QString& text, const std::function<void()>& work);

class TfrmBackUp : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBackUp(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    QLineEdit* edtBackup = nullptr; // the folder and the name the program makes; not typed
    QPushButton* bbBrowse = nullptr;
    QPushButton* bbBackup = nullptr;
    QPushButton* bbClose = nullptr;

public slots:
    void bbBrowseClick();
    void bbBackupClick();

private:
    void showPath();
    QString folder_;
    QString name_;
};

class TfrmRestore : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmRestore(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    QLineEdit* edtDataFrom = nullptr;
    QPushButton* bbBrowse = nullptr;
    QPushButton* bbBackup = nullptr;
    QPushButton* bbClose = nullptr;

public slots:
    void bbBrowseClick();
    void bbBackupClick();
};

// The main window's backup and restore actions, by the database kind and the
// operator's rights. After a good restore RestoreDone is set and the main
// window (owner) is closed.
void acBakeUpExecute(QWidget* owner);
void acRestoreExecute(QWidget* owner);
