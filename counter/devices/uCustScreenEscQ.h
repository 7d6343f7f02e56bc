#pragma once
// Customer pole display of the ESC "QC" command set: a lamp command
// ESC "QC" with five lamp characters and CR, and the amount ESC "QA" <text>
// CR. The port opens on the first value shown or clearing, and stays open
// until the program ends.

#include "counter/devices/uCustScreenPort.h"

#include <QString>

namespace escq {

// Lamp masks as callers pass them (bit 0 is never used).
inline constexpr int kPrice = 4;
inline constexpr int kTotal = 2;
inline constexpr int kReceived = 8;
inline constexpr int kChange = 16;

class TCustScreen : public custscreen::TDisplay {
public:
    // Port 0 at 9600 baud, closed.
    TCustScreen();

    // Opens the port when needed, then the lamps for the mask and the amount
    // text (for example "12.50"). Stops at the first failure.
    bool ShowValue(int lamps, const QString& amount);
    bool SendStatus(int lamps);
    bool SendAmount(const QString& amount);
    // Opens the port when needed, then a form feed; the send is not checked.
    void ClearScreen();
};

// The one display of this command set, made on first use.
TCustScreen& CustScreen();

} // namespace escq
