#pragma once
// The demo shop's first orders, made through the real saves so the main
// window's due list and pickup have something to show: one paid and due
// today, one paid and overdue, one unpaid.

#include <QString>

// Saves the orders on the shop file in folder. False with the reason when a
// save did not commit.
bool FillDemoOrders(const QString& folder, QString* error);
