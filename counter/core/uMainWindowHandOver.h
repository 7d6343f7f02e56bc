#pragma once
// Shows the main window modally over the hidden login window.

class QWidget;
class TdmDatabase;

void ShowMainWindow(TdmDatabase& dm, QWidget* owner);
