#include "counter/core/uMainWindowHandOver.h"

void ShowMainWindow(TdmDatabase&, QWidget*)
{
    // The main window is not part of the program yet: the login ends here.
}
