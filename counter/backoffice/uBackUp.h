#pragma once
// The backup and restore forms of the shop database, for both database kinds;
// the copying itself is in uBackupStore.

#include "counter/core/uBase.h"

#include <atomic>
#include <functional>

class QLineEdit;
class QPushButton;
class TdmDatabase;

// What long work and its progress window share: the steps done of a total
// (total 0: not known) and whether the clerk asked the work to stop.
struct TWorkProgress {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> stopped{false};
};

// Runs work away from the window's thread while a progress window shows;
// the window keeps painting. work must not touch widgets or the shop
// connection. With progress the bar shows its steps; with mayStop the window
// has a "停止" button, with the keyboard on it, that sets progress->stopped
// (the work decides when to end); Esc presses it too.
void RunWithProgress(QWidget* parent, const QString& text, const std::function<void()>& work,
                     TWorkProgress* progress = nullptr, bool mayStop = false);

class TfrmBackUp : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBackUp(QWidget* owner = nullptr, int functionId = 0, const QString& titleText = QString());

    // The backup file: the program's name in the chosen folder, or a path
    // typed (a folder alone takes the program's name; a relative path is
    // taken from the program folder).
    QLineEdit* edtBackup = nullptr;
    QPushButton* bbBrowse = nullptr;
    QPushButton* bbBackup = nullptr;
    QPushButton* bbClose = nullptr;

public slots:
    void bbBrowseClick();
    void bbBackupClick();
};

// Where backups go before the first one: a folder beside the program
// folder, named after it ("<folder>-backup"), so that a backup does not share
// the fate of the disk folder it is to replace.
QString DefaultBackupFolder(const QString& programFolder);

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
