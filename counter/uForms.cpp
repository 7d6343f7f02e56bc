// The forms of the counter program that the main window opens, by action.
// A feature adds its opener here when its form exists; the main window shows
// exactly the actions registered.

#include "counter/core/uFormRegistry.h"

void RegisterCounterForms()
{
}
