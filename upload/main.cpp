// The upload program:
//   ostrine [--folder DIR]
// --folder names the program folder (config.ini, the shop's data.db, the run
// log); the executable's own folder otherwise. One runs per folder: a second
// start brings the first one's window forward and ends. At start-up it adds
// itself to the machine's autostart when it may write there (an
// administrator's start); each user's own autostart is switched in its
// settings.

#include "platform/types/DateTime.h"
#include "platform/ui/Translations.h"
#include "upload/uAutostart.h"
#include "upload/uDatabase.h"
#include "upload/uSingleInstance.h"
#include "upload/uUpload.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv)
{
    dates::PinLocalTimeZone(); // every date read would look at the zone file again otherwise
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrine"));
    QApplication::setQuitOnLastWindowClosed(false); // hidden in the tray is not closed
    ui::installQtTranslations(app);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("folder"), QStringLiteral("program folder"), QStringLiteral("DIR")});
    args.process(app);
    const QString folder = QDir(args.isSet(QStringLiteral("folder")) ? args.value(QStringLiteral("folder"))
                                                                     : QCoreApplication::applicationDirPath())
                               .absolutePath();

    ostrine::TSingleInstance single(folder);
    if (!single.Claim())
        return 0; // the folder's upload program runs already and shows its window

    ostrine::TAutostart(ostrine::TAutostart::MachineDir()).EnsureEntry(QCoreApplication::applicationFilePath(), folder);
    ostrine::TdmDatabase dm(folder);
    ostrine::TfrmUpload window(dm);
    QObject::connect(&single, &ostrine::TSingleInstance::ShowAsked, &window, &ostrine::TfrmUpload::NShowFormClick);
    window.show();
    return QApplication::exec();
}
