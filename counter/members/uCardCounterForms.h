#pragma once
// Registers the card counter's forms with the form registry: "acNewCards"
// (the issue form, function 3001) and "acCardInput" (the top-up form,
// function 3017), which the main window's actions and the payment window's
// buttons open; and the member choice behind the payment window's
// "选择客户(&F8)".
void RegisterCardCounterForms();
