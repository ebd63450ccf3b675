#pragma once

class QNetworkAccessManager;

namespace NetworkAccess {

// The process's one QNetworkAccessManager (main thread): connections and TLS sessions are shared by every request.
QNetworkAccessManager* manager();

} // namespace NetworkAccess
