#include "common/JsonText.h"

#include <charconv>

namespace JsonText {

void appendString(QByteArray& out, const QString& text) {
    appendUtf8String(out, text.toUtf8());
}

void appendUtf8String(QByteArray& out, QByteArrayView utf8) {
    static const char hex[] = "0123456789abcdef";
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    out.append('"');
    // Copies runs of plain bytes whole; only quotes, backslashes and control characters need escapes.
    for (const char* p = run; p != end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xf]);
        }
    }
    out.append(run, end - run);
    out.append('"');
}

void appendNumber(QByteArray& out, double value) {
    // Room for the longest fixed form of any finite double (denormals need over 300 digits).
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr - buffer);
    else
        out.append("0"); // not finite: JSON has no spelling for it
}

} // namespace JsonText
