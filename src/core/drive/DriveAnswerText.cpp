/*
 * Builds a sentence for a failed Drive answer. detail pulls a short message out of the body: a
 * JSON error's message, taken from Drive's nested error object or OAuth's error_description, or
 * else plain text that is short and does not look like markup or JSON. describe picks a sentence
 * by status in a fixed order: no answer, server error, rate limit, 401, 404, other 4xx, then
 * anything else. Only the 4xx and final cases append the detail; with no answer the detail is the
 * whole sentence.
 */
#include "drive/DriveAnswerText.h"

#include "drive/DriveResponse.h"
#include "drive/RetryPolicy.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Longer plain text is a page or a dump, not a message.
constexpr qsizetype maximumPlainDetail = 200;

} // namespace

QString DriveAnswerText::detail(const QString& body) {
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return {};
    QJsonParseError parsed;
    const QJsonDocument json = QJsonDocument::fromJson(trimmed.toUtf8(), &parsed);
    // Any valid JSON takes this branch, even an array or a bare string; these yield no object and
    // so an empty message, and such a body is never shown raw.
    if (parsed.error == QJsonParseError::NoError) {
        const QJsonValue error = json.object().value(QStringLiteral("error"));
        // OAuth's form: {"error": "invalid_grant", "error_description": "..."}.
        const QString message = error.isObject() ? error.toObject().value(QStringLiteral("message")).toString()
                                                 : json.object().value(QStringLiteral("error_description")).toString();
        // simplified collapses newlines and runs of spaces before the cut to 200 characters.
        return message.simplified().left(maximumPlainDetail);
    }
    // Text that failed to parse but starts with '{' or '[' is broken JSON, and '<' starts markup;
    // both stay hidden, as does any text over 200 characters.
    if (trimmed.size() > maximumPlainDetail || trimmed.startsWith(QLatin1Char('<')) ||
        trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))
        return {};
    return trimmed.simplified();
}

QString DriveAnswerText::describe(int statusCode, const QString& body) {
    const QString status = QString::number(statusCode);
    const QString said = detail(body);
    if (statusCode <= 0)
        return said.isEmpty() ? QCoreApplication::translate("DriveAnswerText", "Google Drive gave no answer.") : said;
    if (statusCode >= 500)
        return QCoreApplication::translate("DriveAnswerText",
                                           "Google Drive is unavailable for now (status %1); try again later.")
            .arg(status);
    // Below 500 only a rate limit is transient: 429, or a 403 that says so.
    if (RetryPolicy::isTransient(DriveResponse{statusCode, body.toUtf8(), {}}))
        return QCoreApplication::translate(
                   "DriveAnswerText",
                   "Google Drive is receiving too many requests (status %1); try again in a few minutes.")
            .arg(status);
    // 401 and 404 give fixed sentences, and Drive's detail is dropped.
    if (statusCode == 401)
        return QCoreApplication::translate("DriveAnswerText",
                                           "Google Drive refused the access token (status %1): sign in again.")
            .arg(status);
    if (statusCode == 404)
        return QCoreApplication::translate("DriveAnswerText", "Google Drive no longer knows this item (status %1).")
            .arg(status);
    // For example, a 403 with the plain body "Forbidden" that is not a rate limit gives "Google
    // Drive refused the request (status 403): Forbidden".
    if (statusCode >= 400)
        return said.isEmpty()
                   ? QCoreApplication::translate("DriveAnswerText", "Google Drive refused the request (status %1).")
                         .arg(status)
                   : QCoreApplication::translate("DriveAnswerText", "Google Drive refused the request (status %1): %2")
                         .arg(status, said);
    // Reached by statuses 1 to 399, including a 200 whose body the caller could not use.
    return said.isEmpty() ? QCoreApplication::translate("DriveAnswerText",
                                                        "Google Drive gave an answer Tidemark cannot use (status %1).")
                                .arg(status)
                          : QCoreApplication::translate(
                                "DriveAnswerText", "Google Drive gave an answer Tidemark cannot use (status %1): %2")
                                .arg(status, said);
}
