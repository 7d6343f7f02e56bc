#pragma once
// Registers the openers of the member and card forms with the main window.
void RegisterMemberForms();
