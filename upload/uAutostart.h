#pragma once
// Starting with the desktop session: an XDG autostart entry (ostrine.desktop)
// in the machine's autostart folder (written at start-up when the program may
// write there, as an administrator's start may) or in a user's own
// ($XDG_CONFIG_HOME/autostart, switched in the settings; it overrides the
// machine's entry). An entry that is there is never changed by the start-up;
// turning it off keeps the file with Hidden=true.

#include <QString>

namespace ostrine {

class TAutostart {
public:
    // dir: the autostart folder; empty: the user's own.
    explicit TAutostart(QString dir = {});
    // The machine's autostart folder (the first of $XDG_CONFIG_DIRS, /etc/xdg).
    static QString MachineDir();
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
