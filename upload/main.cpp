// The upload program:
//   ostrine [--folder DIR]
// --folder names the program folder (config.ini, the shop's data.db, the run
// log); the executable's own folder otherwise. At its first start it adds
// itself to the desktop session's autostart; its settings can turn that off.

#include "upload/uAutostart.h"
#include "upload/uDatabase.h"
#include "upload/uUpload.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrine"));
    QApplication::setQuitOnLastWindowClosed(false); // hidden in the tray is not closed
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("folder"), QStringLiteral("program folder"), QStringLiteral("DIR")});
    args.process(app);
    const QString folder = QDir(args.isSet(QStringLiteral("folder")) ? args.value(QStringLiteral("folder"))
                                                                     : QCoreApplication::applicationDirPath())
                               .absolutePath();

    ostrine::TAutostart().EnsureEntry(QCoreApplication::applicationFilePath(), folder);
    ostrine::TdmDatabase dm(folder);
    ostrine::TfrmUpload window(dm);
    window.show();
    return QApplication::exec();
}
