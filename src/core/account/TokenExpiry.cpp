/*
 * Converts the token expiry between a double and its stored text with std::to_chars and
 * std::from_chars, so neither direction depends on the locale.
 */
#include "account/TokenExpiry.h"

#include <charconv>
#include <cmath>

QString TokenExpiry::format(double secondsSince1970) {
    char buffer[400];
    if (!std::isfinite(secondsSince1970)) {
        // Infinity and NaN have no fixed form and are written as to_chars renders them, e.g.
        // "inf".
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), secondsSince1970);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    // Fixed notation without a precision gives the shortest text that reads back as the same
    // double; whole numbers then get ".0" appended.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), secondsSince1970, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<double> TokenExpiry::parse(const QString& text) {
    QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // One leading "+" is skipped because from_chars rejects it; a second sign after it, or empty
    // text, gives no value.
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end || (begin != bytes.constData() && (*begin == '-' || *begin == '+')))
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}
