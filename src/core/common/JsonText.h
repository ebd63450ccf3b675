#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Pieces for writing JSON text by hand, where the layout of the output matters (field order, no exponents).
namespace JsonText {

// A JSON string literal in UTF-8, quotes included.
void appendString(QByteArray& out, const QString& text);
// The same for text already in UTF-8.
void appendUtf8String(QByteArray& out, QByteArrayView utf8);

// The shortest decimal text that reads back as the same double, without an exponent.
void appendNumber(QByteArray& out, double value);

} // namespace JsonText
