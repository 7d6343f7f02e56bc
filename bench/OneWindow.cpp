// The baseline of the start-up benchmark: a Qt program that shows one small
// form, its text in Chinese as every window of the system has it (so the
// fonts are loaded as for any window that shows text).
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("登录"));
    auto* form = new QFormLayout(&window);
    form->addRow(new QLabel(QStringLiteral("操作员")), new QLineEdit);
    form->addRow(new QLabel(QStringLiteral("密码")), new QLineEdit);
    window.show();
    return QApplication::exec();
}
