#pragma once
// Qt's own texts (standard buttons, the context menu of edit boxes, file
// dialogs) in Chinese, from the translations installed with Qt.

class QCoreApplication;
class QTranslator;

namespace ui {

// Loads Qt's Chinese translations into the application (which owns the
// translator); nullptr when they are not installed (the texts then stay in
// English).
QTranslator* installQtTranslations(QCoreApplication& app);

} // namespace ui
