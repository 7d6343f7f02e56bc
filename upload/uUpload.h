#pragma once
// The upload program's one window: once started it runs an upload cycle at
// once and then every Interval minutes on its timer: the shop's new rows go
// to the centre, the local blacklist is replaced by the centre's, and the
// cards the centre took off the blacklist become valid again. It runs on the
// window's thread and lets the window work after every row, so the window
// never freezes. Every cycle and every error go into the log box and the
// run log file; an unattended cycle never waits on a message box.

#include "exchange/uUploadRun.h"

#include <QMainWindow>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class QMenu;

namespace ostrine {

class TdmDatabase;
class TRunLog;

class TfrmUpload : public QMainWindow {
    Q_OBJECT
public:
    // autostartDir: where the autostart entry lives (empty: the user's own).
    explicit TfrmUpload(TdmDatabase& dm, QString autostartDir = {}, QWidget* parent = nullptr);
    ~TfrmUpload() override;

    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* pb1 = nullptr;
    QProgressBar* pb2 = nullptr;
    QLabel* StatusPanel0 = nullptr; // "店号:" + the shop's number
    QToolButton* sbSet = nullptr;
    QToolButton* sbStart = nullptr;
    QToolButton* sbOther = nullptr;
    QToolButton* sbStop = nullptr;
    QToolButton* sbClose = nullptr;
    QTimer* Timer1 = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* PopupMenu = nullptr;

    // The upload mode of later uploads (a manual upload may change it).
    exchange::UploadChoice UploadMode;
    int ManualAction = 0; // 1 base data, 2 upload

    // why (when given): the reason it failed, also written to the log.
    bool OpenLocalDatabase(QString* why = nullptr);
    bool OpenCenterDatabase();
    void LoadUploadSettings();
    // False when the run ended early (told in the log).
    bool UploadAll(const exchange::UploadChoice& choice);
    bool DownloadBlacklist();
    bool ApplyUnblacklist();
    bool DownloadBaseData();
    bool DownloadOperators();
    bool DownloadGroupRights();

    bool Started() const { return started_; }
    bool Busy() const { return busy_ != 0; }
    const TRunLog& RunLog() const { return *log_; }

    // A step line (time first) or a failure line (the text alone), in the
    // log box and the run log file.
    void AddLog(const QString& text, bool withTime = true);

public slots:
    void Timer1Timer();
    void sbSetClick();
    void sbStartClick();
    void sbStopClick();
    void sbOtherClick();
    void sbCloseClick();
    void NShowFormClick();
    void NCloseClick();
    void AppMinimize();

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void setStarted(bool on);
    void applyInterval();
    void endCycle();
    void openAskedSettings();

    TdmDatabase& dm_;
    QString autostartDir_;
    std::unique_ptr<TRunLog> log_;
    int busy_ = 0;
    bool started_ = false;
    bool closeAsked_ = false;
    bool settingsAsked_ = false; // "设置" clicked during a run: opened after it
};

} // namespace ostrine
