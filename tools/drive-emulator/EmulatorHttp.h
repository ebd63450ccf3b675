#pragma once

#include <httplib.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <map>
#include <string>
#include <vector>

// Small HTTP and JSON helpers shared by the emulator's handlers.
namespace emulator {

inline constexpr const char* jsonType = "application/json; charset=UTF-8";

QString q(const std::string& s);
std::string s(const QString& q);
QString randomText(int length);
qint64 nowMs();
QString base64Url(const QByteArray& bytes);
// application/x-www-form-urlencoded, "+" meaning a blank.
std::map<QString, QString> parseForm(const std::string& body);
std::string toJson(const QJsonObject& object);
QString reasonForStatus(int status);
QString messageForStatus(int status);
// Google's message and error domain that go with a reason.
QString messageForReason(const QString& reason, int status);
QString domainForReason(const QString& reason);
// Google's JSON error document of the Drive API.
QJsonObject driveErrorDocument(int status, const QString& reason, const QString& message, const QString& location = {},
                               const QString& locationType = {}, const QString& domain = QStringLiteral("global"));
// Without "fields" Drive v3 answers with a short default form of the resource.
QJsonObject defaultResource(const QJsonObject& full);
void answerJson(httplib::Response& res, int status, const QJsonObject& body);
void driveError(httplib::Response& res, int status, const QString& reason, const QString& message,
                const QString& location = {}, const QString& locationType = {});
void oauthError(httplib::Response& res, int status, const QString& error, const QString& description);
// The authorization endpoint shows its errors as a page, not to the redirect URI.
void authorizationErrorPage(httplib::Response& res, int status, const QString& error, const QString& detail);
// '*' matches any run of characters, '/' included (Qt's own wildcards stop at '/').
QRegularExpression wildcard(const QString& pattern);
bool matchesRule(const QString& method, const QRegularExpression& pattern, const httplib::Request& req);
// Server-side sockets on localPort: the one from remotePort, or all of them when it is -1.
std::vector<int> connectionsOn(int localPort, int remotePort);
// Breaks the connection of a request whose body was read (see breakConnectionOf in the source for why).
void breakConnectionOf(const httplib::Request& req);

} // namespace emulator
