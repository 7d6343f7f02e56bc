#pragma once
// Start of the counter program: the data module, the shop connection and the
// settings. Returns the program's exit code.

#include <QString>

// Creates the demo shop (data.db, poscfg.ini) in folder when it has no shop
// database yet, under shopNo (empty: the demo's own number). False with a
// reason when that fails.
bool CreateDemoShop(const QString& folder, QString* error, const QString& shopNo = {});

// Points the demo's receipt, template and label printers at printouts/ in
// folder: PDF files, and the POS printer's bytes in pos-printer.bin.
void SetUpDemoPrinters(const QString& folder);
class TdmDatabase;

// Application-wide settings of the counter program (it ends only through its
// own exit).
void PrepareCounterApplication();
// The login window and the event loop until the program's own exit.
int RunCounterWindows(TdmDatabase& dm);

int RunCounter(const QString& folder, bool createDemo);
