/*
 * Starts a drive emulator, redirects the program's endpoints to its loopback base URL, and keeps
 * an access token minted by it. The destructor body runs before the emulator member stops. It
 * undoes the redirect and empties the shared network manager's connection cache first.
 * firstProtocolBreak scans the recorded requests in order for the first answered with 400.
 */
#include "support/EmulatorFixture.h"

#include "common/Endpoints.h"
#include "common/NetworkAccess.h"

#include <QNetworkAccessManager>
#include <QUrl>

EmulatorFixture::~EmulatorFixture() {
    // Only a successful start() redirected the endpoints, so a fixture that never started leaves
    // them alone.
    if (m_redirected)
        Endpoints::overrideBaseUrlForTesting(QUrl());
    // Idle keep-alive connections would hold the emulator's threads while it stops.
    NetworkAccess::manager()->clearConnectionCache();
}

bool EmulatorFixture::start() {
    if (!m_emulator.start())
        return false;
    Endpoints::overrideBaseUrlForTesting(m_emulator.baseUrl());
    m_redirected = true;
    m_token = m_emulator.mintTokens().accessToken;
    // A server that runs but minted an empty token still counts as a failed start.
    return !m_token.isEmpty();
}

QString EmulatorFixture::firstProtocolBreak() const {
    for (const auto& request : m_emulator.requests()) {
        if (request.status == 400)
            return request.method + QLatin1Char(' ') + request.path + QLatin1Char('?') + request.query;
    }
    return {};
}
