// main() of the test programs that need Qt: an offscreen application so forms
// can be created and driven without a display.
#include "platform/secret/Secret.h"
#include "platform/ui/Keys.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    // The windows under test follow the keyboard rules the programs install.
    ui::InstallKeyboardRules(app);
    // Password hashes at full cost would make every test that stores one slow.
    secret::SetMinimalHashCostForTests(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
