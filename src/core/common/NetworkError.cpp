/*
 * Maps a Qt network error code to a translated sentence. Time-outs and TLS failures are checked
 * first, then the proxy range and the connection range, and anything else falls back to the
 * library's own text.
 */
#include "common/NetworkError.h"

#include <QCoreApplication>

QString NetworkError::localizedDescription() const {
    // Both of these codes lie in the connection range, so they must be tested before it.
    if (m_code == QNetworkReply::TimeoutError)
        return QCoreApplication::translate("NetworkError",
                                           "Google did not answer in time; the connection may be down or very slow.");
    if (m_code == QNetworkReply::SslHandshakeFailedError)
        return QCoreApplication::translate("NetworkError", "A secure connection to Google could not be made.");
    // Qt numbers the proxy's failures 101-199 and the connection's 1-99.
    if (m_code > 100 && m_code < 200)
        return QCoreApplication::translate("NetworkError", "The proxy server failed: check the proxy settings.");
    // Zero and codes of 200 and above, such as protocol or content errors, fall through to the
    // generic sentence.
    if (m_code > 0 && m_code < 100)
        return QCoreApplication::translate("NetworkError", "Cannot reach Google: check the network connection.");
    //: %1 is the network library's own (English) text
    return QCoreApplication::translate("NetworkError", "The connection to Google failed: %1").arg(m_text);
}
