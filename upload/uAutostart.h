#pragma once
// Starting with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/ostrine.desktop). An entry that is there is
// never changed by the start-up; turning it off keeps the file with
// Hidden=true, so the next start does not write it again.

#include <QString>

namespace ostrine {

class TAutostart {
public:
    // dir: the autostart folder; empty: the user's own.
    explicit TAutostart(QString dir = {});
    QString FileName() const;

    // Writes the entry for program and folder when there is none; true when
    // an entry is there afterwards.
    bool EnsureEntry(const QString& program, const QString& folder) const;
    bool IsOn() const;
    // On: the entry for program and folder; off: the entry kept, hidden.
    bool SetOn(bool on, const QString& program, const QString& folder) const;

private:
    QString dir_;
};

} // namespace ostrine
