#pragma once

#include <QString>

#include <optional>

// The stored expiry of the access token: seconds since 1970-01-01 00:00 UTC as the shortest decimal text that reads
// back as the same double, always with a fractional part ("1765000000.0", "1765000000.25").
class TokenExpiry {
public:
    static QString format(double secondsSince1970);
    // The whole text must be a number; anything else (blanks included) is no expiry.
    static std::optional<double> parse(const QString& text);
};
