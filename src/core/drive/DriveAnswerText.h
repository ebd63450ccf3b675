#pragma once

#include <QString>

// Drive's failure answer said as a sentence in the user's language: what the status means for the user, and Drive's
// own message where it says more (a refusal's reason). A raw body (JSON, an HTML page) is never shown.
namespace DriveAnswerText {

// Drive's own message: `error.message` of a JSON error, or a short plain-text body; empty for anything else.
QString detail(const QString& body);
// The answer as a sentence; `statusCode` 0 or below: no HTTP answer, `body` says what happened instead.
QString describe(int statusCode, const QString& body);

} // namespace DriveAnswerText
