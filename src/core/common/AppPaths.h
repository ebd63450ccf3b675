#pragma once

#include <QString>

namespace AppPaths {

// $XDG_DATA_HOME/Ferrywell (default ~/.local/share/Ferrywell); created on first use.
QString applicationFolder();

// A file inside the application folder.
QString fileInApplicationFolder(const QString& name);

} // namespace AppPaths
