#pragma once
// Customer pole display of the ESC "s" command set: a status command
// ESC "s" <meaning> and the amount ESC "QA" <text> CR. The port opens when the
// display object is made and stays open until the program ends.

#include "counter/devices/uCustScreenPort.h"

#include <QString>

namespace escs {

// Meanings as callers pass them.
inline constexpr char kPrice = '1';
inline constexpr char kTotal = '2';
inline constexpr char kReceived = '3';
inline constexpr char kChange = '4';

class TCustScreen : public custscreen::TDisplay {
public:
    // Port 1 at 2400 baud unless the setting source says otherwise; opens
    // the port at once (a failure is reported and leaves it closed).
    TCustScreen();

    // Status for the meaning, then the amount text (for example "12.50").
    // Stops at the first failed send. On a port that is not open nothing is
    // sent: its failure was reported when it was opened.
    bool ShowValue(char meaning, const QString& amount);
    bool SendStatus(char meaning);
    bool SendAmount(const QString& amount);
    // Form feed; its result is not checked.
    void ClearScreen();
};

// The one display of this command set, made on first use. While its port is
// not open each call tries to open it again.
TCustScreen& CustScreen();

} // namespace escs
