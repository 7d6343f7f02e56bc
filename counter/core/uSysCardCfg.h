#pragma once
// Writes cardset.ini [card] in the program folder for the card reader
// settings. Nothing is cached; each call opens and stores the file.

#include <QString>

class TCardCfg {
public:
    explicit TCardCfg(const QString& folder);
    const QString& Folder() const { return folder_; }

    // [card] Port and CardMach.
    bool WritePortAndMach(int Port, int CardMach);
    // [card] CardPsw.
    bool WriteCardPsw(int value);

private:
    QString folder_; // with its trailing separator
};
