#pragma once

#include "account/AuthConfig.h"

#include <QString>

#include <memory>

class DriveEmulator;
class SecretStore;

// A signed-in account as a previous run leaves it in auth.json, its secrets still in the file for the store to take
// over. Adjust config before writing it.
class SignedInAccount {
public:
    // A client shaped like Google's and placeholder tokens, never real ones: for views and runs that reach no Drive.
    static SignedInAccount withPlaceholders();
    // The emulator's client and tokens it minted, valid for their whole lifetime.
    static SignedInAccount mintedBy(DriveEmulator& emulator);

    AuthConfig config;

    // Writes auth.json into the application folder; false when it could not.
    bool write(const QString& applicationFolder) const;
    // Writes it and makes the process-wide account store over it (secrets in memory), ready.
    bool writeAndShare(const QString& applicationFolder) const;
    // Writes it and lets one account store move its secrets into the given store, as a first start does; true when
    // that store's account is signed in.
    bool writeAndTakeOver(const QString& applicationFolder, std::shared_ptr<SecretStore> store) const;
};
