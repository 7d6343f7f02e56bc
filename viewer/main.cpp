// Program entry of the defect photo viewer.
//   vexilo [--folder DIR]
// --folder names the program folder holding the shop file data.db; the
// executable's own folder otherwise.

#include "platform/types/DateTime.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/Translations.h"
#include "viewer/uYwdr.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    dates::PinLocalTimeZone(); // every date read would look at the zone file again otherwise
    ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    ui::installQtTranslations(app);

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("folder"), QStringLiteral("program folder"), QStringLiteral("DIR")});
    args.process(app);
    const QString folder = args.isSet(QStringLiteral("folder")) ? args.value(QStringLiteral("folder"))
                                                                : QApplication::applicationDirPath();
    viewer::Tywdr window(folder);
    window.show();
    return app.exec();
}
