#pragma once
// For tests that run a window with the Qt dialogs themselves: while alive,
// every message box that comes up is read and closed with its default
// button, and any other modal window is handed to a handler (when set).

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace testsupport {

class MessageBoxCloser {
public:
    QStringList texts;                        // the boxes' texts, in order
    std::function<void(QWidget*)> otherModal; // closes any other modal window

    MessageBoxCloser()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                texts << box->text();
                box->accept();
            } else if (w && otherModal) {
                otherModal(w);
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

} // namespace testsupport
