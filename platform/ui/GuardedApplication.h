#pragma once
// The application object of the programs with windows: an exception that
// escapes an event handler (a button, a key, a timer) is shown to the clerk
// and the program goes on, instead of ending and taking the open window (an
// order being entered) with it. Its windows follow the keyboard rules of
// Keys.h.

#include <QApplication>
#include <exception>
#include <functional>

namespace ui {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs deliver (the delivery of one event); an exception it lets out is
// shown through the dialog seam (one box at a time) and gives false.
bool deliverGuarded(const std::function<bool()>& deliver);

} // namespace ui
