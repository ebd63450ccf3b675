#pragma once

#include <QString>

// Starting the tray app when the user logs in. On Linux an XDG autostart entry in
// $XDG_CONFIG_HOME/autostart/tidemark.desktop, written from the packaged template; its presence is the state, so a
// desktop's own startup-applications tool and the preferences always agree.
class Autostart {
public:
    // Where the entry lives.
    static QString entryPath();
    // The entry exists and is not switched off (Hidden=true, X-GNOME-Autostart-enabled=false).
    static bool isEnabled();
    // Writes or removes the entry; false when that failed, the state then being what it was.
    static bool setEnabled(bool enabled);
};
