/*
 * Looks for Qt's own qtbase catalogue in Chinese, in the library's translations folder, and adds
 * it to the application's text lookup.
 */
#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

QTranslator* installQtTranslations(QCoreApplication& app)
{
    auto* t = new QTranslator(&app);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (!t->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Freed at once, since app would otherwise keep the empty translator as its child.
        delete t;
        return nullptr;
    }
    QCoreApplication::installTranslator(t);
    return t;
}

} // namespace ui
