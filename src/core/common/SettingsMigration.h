#pragma once

#include <QString>

namespace SettingsMigration {

// The settings file of a build that named no organisation (Qt's "Unknown Organization" folder) moves, once, to
// where QSettings() keeps it now; a file already there wins and the old one stays. Call after the organisation and
// application names are set. Returns whether a file moved.
bool adoptUnnamedOrganizationFile();

} // namespace SettingsMigration
