/*
 * Runs the main form modally; it is destroyed on return.
 */
#include "counter/core/uMainWindowHandOver.h"

#include "counter/core/uMain.h"
#include "platform/ui/Dialogs.h"

void ShowMainWindow(TdmDatabase& dm, QWidget* owner)
{
    TfrmMain main(dm, owner);
    ui::execModal(main);
}
