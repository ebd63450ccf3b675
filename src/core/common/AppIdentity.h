#pragma once

#include <QString>

// How the desktop knows the application: display name and the id of its .desktop file.
namespace AppIdentity {

inline QString displayName() {
    return QStringLiteral("Tidemark");
}
inline QString desktopFileId() {
    return QStringLiteral("io.github.tidemark.Tidemark");
}

} // namespace AppIdentity
