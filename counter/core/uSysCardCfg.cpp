/*
 * Stores card reader settings in cardset.ini, whose path is folder_ and the file name joined, so
 * an empty folder gives a path relative to the working directory.
 */
#include "counter/core/uSysCardCfg.h"

#include "platform/ini/IniFile.h"

namespace {

const QString kCardSet = QStringLiteral("cardset.ini");
const QString kCard = QStringLiteral("card");

} // namespace

TCardCfg::TCardCfg(const QString& folder) : folder_(folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/')
{
}

bool TCardCfg::WritePortAndMach(int Port, int CardMach)
{
    const QString fileName = folder_ + kCardSet;
    TIniDocument ini;
    // Going on after a failed Load could save a file without its other keys.
    if (!ini.Load(fileName))
        return false;
    ini.WriteInteger(kCard, QStringLiteral("Port"), Port);
    ini.WriteInteger(kCard, QStringLiteral("CardMach"), CardMach);
    return ini.Save(fileName);
}

bool TCardCfg::WriteCardPsw(int value)
{
    return TIniFile(folder_ + kCardSet).WriteInteger(kCard, QStringLiteral("CardPsw"), value);
}
