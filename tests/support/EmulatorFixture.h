#pragma once

#include "DriveEmulator.h"

#include <QString>

// The emulator standing in for Google during one test: it serves on loopback, the program's endpoints point at it
// and a token it accepts is at hand. Destroying it points the endpoints back and drops idle connections to it.
class EmulatorFixture {
public:
    EmulatorFixture() = default;
    ~EmulatorFixture();
    EmulatorFixture(const EmulatorFixture&) = delete;
    EmulatorFixture& operator=(const EmulatorFixture&) = delete;

    // False when it cannot serve or mint a token; a test then fails rather than skips.
    bool start();

    DriveEmulator& drive() { return m_emulator; }
    const DriveEmulator& drive() const { return m_emulator; }
    const QString& token() const { return m_token; }

    // Drive answers 400 to a request that breaks the protocol: the first such request as "METHOD path?query",
    // empty when there was none.
    QString firstProtocolBreak() const;

private:
    DriveEmulator m_emulator;
    QString m_token;
    bool m_redirected = false;
};
