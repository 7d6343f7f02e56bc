#pragma once
// The handheld serial download: asks a terminal on a serial port to send
// its card transactions, collects the text on a reader thread, parses it on
// the window's thread once the end mark has arrived, saves new transactions
// into the card journal in one transaction, answers the terminal and keeps
// the received text in a log file. A card without a chip takes each new
// movement on what its row holds then, so that it stays equal to its
// journal; a chip card's balance stays the chip's, and its row is not
// changed here (but for a lost card's, which takes the movement: the chip
// does not come back). A record whose card refuses it (lost before it,
// returned, re-issued onto a new chip, another shop's card without a chip)
// goes into no journal: it is kept at the shop with its reason
// (TtCst_TermRefused) in the save's transaction, before the terminal is
// told it may drop it, and told; the rest is saved.

#include "counter/core/uBase.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace serial {
class Port;
}
namespace db {
class Connection;
}

namespace counter {

struct THandheldText;
struct TTerminalNote;

class TfrmDownloadData : public TfrmBase {
    Q_OBJECT
public:
    TfrmDownloadData(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmDownloadData() override;

    QComboBox* cbbPort;
    QPushButton* btnStart;
    QPushButton* btnCancel;
    QLabel* lbInfo;
    QLabel* Label1;
    QTableWidget* grid;
    QTimer* tmrParse;

    // A terminal that sends nothing for this long ends the download.
    int TimeoutMs = 30000;
    std::vector<int> RejectedLines; // of the last parse
    // The records the last save refused or gave to a re-issue's new card.
    std::vector<TTerminalNote> Notes;

public slots:
    void btnStartClick();
    void tmrParseTimer();

    // Closing the window, by "取消" or otherwise, also closes the port.
    void done(int result) override;

private:
    void received(const QByteArray& chunk);
    void parse();
    // complete: every record the header counts arrived and converted; only
    // then is the terminal told that it may drop them.
    void save(const THandheldText& t, bool complete);
    // One try of the save's transaction: the records not yet in the journal,
    // and the movements of the cards without a chip. False when a write or
    // the commit failed, or (again set) when a re-issue came between its
    // reads: nothing is written.
    bool saveRecords(db::Connection& c, const THandheldText& t, bool& again);
    void finish();
    void stopReader();
    void writeLog();
    void send(const QByteArray& command);

    std::unique_ptr<serial::Port> port_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::vector<QByteArray> lines_;
    bool endMark_ = false;
    bool active_ = false;
    bool busy_ = false;
    QElapsedTimer quiet_;
};

} // namespace counter
