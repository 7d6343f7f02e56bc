#pragma once
// The line list of one receipt on an ESC/POS receipt printer: lines are
// appended in print order and sent as one job.

#include <QString>
#include <memory>
#include <vector>

struct TPrintRec {
    QString sText;        // a text line's characters, or a barcode's data
    int nHeightTimes = 1; // 1 or 2
    int nWidthTimes = 1;  // 1 or 2
    int nKind = 0;        // 0 text, 1 barcode of sText, 2 the logo picture
};

// Set when the logo has been loaded into the printer during the current job.
extern bool LogoLoaded;

class TPrint {
public:
    TPrint();
    ~TPrint();
    TPrint(const TPrint&) = delete;
    TPrint& operator=(const TPrint&) = delete;

    std::vector<std::unique_ptr<TPrintRec>> Lines;
    // Where the job goes: a posprinter target (device, printer address or
    // file); the port "LPT1"'s default device when empty.
    QString Target;

    void Add(const QString& text, int heightTimes = 1, int widthTimes = 1, int kind = 0);
    void ClearLines();
    // Sends every line as one job: reset, the logo (LogoFolder + "Logo.bmp")
    // stored before the first line, the lines, six feeds and a cut. Nothing
    // is sent for an empty list. Returns the reason when the printer could
    // not take the job, else an empty text. The lines stay in the list.
    QString PrintAll();
};
