/*
 * Shows a picture, the version and four contact texts, which travel from config.ini into labels
 * and back. The constructor settles the folder and builds the labels, showEvent() fills them on
 * each showing, and done() writes the label texts back. keyLabels() pairs keys with labels for
 * both directions, so reading and writing cannot drift apart.
 */
#include "counter/core/uAbout.h"

#include "counter/core/uDatabase.h"
#include "platform/ini/IniFile.h"

#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
const char* const kSection = "About";
}

TfrmAbout::TfrmAbout(QWidget* owner, const QString& programFolder)
    : TfrmBase(owner, 0, QStringLiteral("关于")), folder_(!programFolder.isEmpty() ? programFolder
                                                          : dmDatabase             ? dmDatabase->ProgramFolder()
                                                                                   : QString())
{
    // File names are appended directly to folder_, so it must end in a slash: "C:/pos" becomes
    // "C:/pos/" and gives "C:/pos/about.jpg".
    if (!folder_.isEmpty() && !folder_.endsWith(u'/'))
        folder_ += u'/';
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(401, 321);
    Image1 = new QLabel;
    Image1->setMinimumHeight(150);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(true);
    // QLabel has no clicked signal, so eventFilter() watches for the mouse release instead.
    Image1->installEventFilter(this);
    lbVer = new QLabel;
    // The installation's provider fills these in config.ini; these stand until then.
    lbComName = new QLabel(QStringLiteral("洗衣店管理系统"));
    lbURL = new QLabel;
    lbMobile = new QLabel;
    lbTel = new QLabel;
    auto* form = new QFormLayout;
    form->addRow(lbComName);
    form->addRow(QStringLiteral("网站："), lbURL);
    form->addRow(QStringLiteral("电话："), lbMobile);
    form->addRow(QStringLiteral("技术支持："), lbTel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Image1, 1);
    outer->addWidget(lbVer);
    outer->addLayout(form);
}

void TfrmAbout::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    lbVer->setText(QStringLiteral("D 8.0    "));
    const QString picture = folder_ + QStringLiteral("about.jpg");
    if (QFileInfo::exists(picture))
        Image1->setPixmap(QPixmap(picture));
    TIniDocument ini;
    ini.Load(configFile());
    for (const auto& [key, label] : keyLabels()) {
        // A missing or empty value leaves the label's present text standing.
        const QString v = ini.ReadString(QString::fromLatin1(kSection), QString::fromLatin1(key), QString());
        if (!v.isEmpty())
            label->setText(v);
    }
}

QString TfrmAbout::configFile() const { return folder_ + QStringLiteral("config.ini"); }

std::array<std::pair<const char*, QLabel*>, 4> TfrmAbout::keyLabels() const
{
    return {{{"ComName", lbComName}, {"URL", lbURL}, {"Mobile", lbMobile}, {"Tel", lbTel}}};
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        // close() ends in done() by way of QDialog's reject(), so a click on the picture also
        // writes the texts back.
        close();
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmAbout::done(int result)
{
    // A config.ini that cannot be read is left as it is.
    TIniDocument ini;
    // The values written are those the labels show; a ComName absent from a file that loads is
    // thus added with the built-in name.
    if (ini.Load(configFile())) {
        for (const auto& [key, label] : keyLabels())
            ini.WriteString(QString::fromLatin1(kSection), QString::fromLatin1(key), label->text());
        ini.Save(configFile());
    }
    TfrmBase::done(result);
}
