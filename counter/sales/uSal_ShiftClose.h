#pragma once
// The cashier's hand-over without widgets: the sums of the shift since the
// last close in one of three modes, the close that saves the shift records
// and zeroes the drawers in one transaction, the closing text and its print
// on the receipt printer.

#include "counter/tables/uSystSal_Record.h"

#include <QStringList>

class QWidget;
class TdmDatabase;
struct TReceiptSettings;

enum class TShiftCloseMode {
    PosAndEmployee, // this POS, this operator
    Employee,       // this operator at every POS that has a drawer
    Pos,            // every operator at this POS
};

class TShiftClose {
public:
    explicit TShiftClose(TdmDatabase& dm);

    // save 0: a preview that changes nothing; 1: the close. On failure the
    // message is shown, the close is rolled back whole and false returned.
    // After a close that went through, "结账完毕" is shown.
    bool Run(TShiftCloseMode mode, int save);

    // The record the last run computed (the summary in the two summary modes).
    const counter::TtSal_RecordRec& Shown() const { return shown_; }
    // Its closing text, one entry a line.
    QStringList Lines() const;

    counter::TtSal_Record Records;

private:
    struct Failure {
        QString text;
    };
    // Holds the drawers the close zeroes until it ends.
    void lockDrawers(TShiftCloseMode mode);
    void runPosAndEmployee(const QDateTime& now, int save);
    void runEmployee(const QDateTime& now, int save);
    void runPos(const QDateTime& now, int save);

    TdmDatabase& dm_;
    counter::TtSal_RecordRec shown_;
};

// Which closing text: the hand-over's, the back office's summary of any
// period, or a saved closing record's. The record's text leaves the handheld
// payments out of the takings and shows the card top-ups in one line.
enum class TShiftText { ShiftClose, Summary, ClosingRecord };

// The closing text of a record: 32 columns, or 42 with receipt style 1.
QStringList ShiftCloseLines(const counter::TtSal_RecordRec& r, const QString& shopNo, int printStyle,
                            const QDateTime& printTime, TShiftText kind = TShiftText::ShiftClose);
// Prints the closing text under its title on the receipt printer of the
// settings. Only receipt styles 0 and 1 print; others print nothing. The
// reason when the printer could not take the job, else empty.
QString PrintShiftClose(const QStringList& lines, int printStyle, const TReceiptSettings& settings);
// Prints a window's closing text with the shop's receipt settings and tells
// the clerk over parent when the printer could not take it.
void PrintShiftCloseText(TdmDatabase& dm, const QString& text, QWidget* parent);
