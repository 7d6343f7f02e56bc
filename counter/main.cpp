// Program entry of the counter program.
//   tandrel [--folder DIR] [--create-demo [--shop-no NO]]
// --folder names the program folder (ini files, data.db, photos, backups);
// the executable's own folder otherwise. --create-demo makes the demo shop
// there when the folder has no shop database yet, under shop number NO
// (one to four letters or digits; 0001 when not given).

#include "counter/core/uDatabase.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uStartup.h"
#include "counter/cards/uCardReaders.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/Translations.h"
#include "platform/types/DateTime.h"
#include "counter/sales/uSal_DemoOrders.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char** argv)
{
    dates::PinLocalTimeZone();
    ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    ui::installQtTranslations(app);

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("folder"), QStringLiteral("program folder"), QStringLiteral("DIR")});
    args.addOption({QStringLiteral("create-demo"), QStringLiteral("create the demo shop when the folder has none")});
    args.addOption({QStringLiteral("shop-no"), QStringLiteral("the demo shop's shop number"), QStringLiteral("NO")});
    args.process(app);
    const QString shopNo = args.value(QStringLiteral("shop-no"));
    if (!shopNo.isEmpty() && !QRegularExpression(QStringLiteral("^[0-9A-Za-z]{1,4}$")).match(shopNo).hasMatch()) {
        std::fprintf(stderr, "--shop-no: one to four letters or digits\n");
        return 2;
    }

    const QString folder = args.isSet(QStringLiteral("folder")) ? args.value(QStringLiteral("folder"))
                                                                : QApplication::applicationDirPath();
    RegisterCounterForms();
    // The card readers; their libraries load when a card operation needs them.
    counter::TCardReaders cardReaders(folder);
    counter::TtCst_Card::SetCardDevice(&cardReaders);
    const bool createDemo = args.isSet(QStringLiteral("create-demo"));
    if (createDemo && !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("data.db")))) {
        QString error;
        if (!CreateDemoShop(folder, &error, shopNo)) {
            std::fprintf(stderr, "Cannot create the demo shop: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        // The demo stays usable without its orders.
        if (!FillDemoOrders(folder, &error))
            std::fprintf(stderr, "Cannot save the demo orders: %s\n", error.toLocal8Bit().constData());
    }
    return RunCounter(folder, createDemo);
}
