/*
 * Loads, writes and sets aside the ledger file. Loading first runs PieceReader, which reads the
 * file in buffered pieces and appends each member to LedgerRecords through a reused Parts value.
 * If it gives up at any point, decode seeks back to the start and decodeWhole parses the whole
 * file with QJsonDocument and LedgerEntry::fromJson. A file that neither reader accepts is renamed
 * aside by load. write streams the pieces of LedgerRecords::serialize into a QSaveFile and commits
 * only after every piece and a flush have succeeded.
 */
#include "ledger/LedgerFile.h"

#include "common/ReferenceDate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads the file in pieces straight into packed records. Takes strict JSON in the forms ledger writers produce; on
// anything else (escapes of lone surrogates or unknown letters, control characters, repeated keys, a byte-order
// mark, numbers outside the JSON grammar or beyond a double, a truncated file) it gives up and the general reader,
// which accepts more, decides. Whatever it takes is read exactly as the general reader reads it.
class PieceReader {
public:
    // Borrows the open file and reads from its current position on, so after a failed read the
    // caller must seek back before another reader starts.
    explicit PieceReader(QFile& file) : m_file(file) {}

    std::optional<LedgerRecords> read() {
        // The size only sizes the reservation; the read itself stops when the file ends, whatever
        // the size said.
        const qint64 size = m_file.size();
        // Most of a record's bytes are text kept as it is: the file's size bounds the text, a record takes at
        // least 200 bytes of the file. Only what is filled costs memory.
        m_records.reserve(size / 200 + 16, size);
        // One piece is 4 MiB; fill() doubles the buffer only when a single member does not fit in
        // what is already there.
        m_buffer.resize(kPieceBytes);
        // A byte-order mark fails here, because it is neither white space nor '{'.
        if (!attempt([](const char*& p, const char* e) {
                if (!whitespace(p, e))
                    return Step::more;
                return *p++ == '{' ? Step::ok : Step::bail;
            }))
            return std::nullopt;
        // Tells member() whether a comma must come before the next key.
        bool first = true;
        for (;;) {
            bool closed = false;
            // A member that runs out of bytes is parsed again from its first byte after the
            // refill, so a record reaches m_records only once it has been read whole.
            if (!attempt([&](const char*& p, const char* e) { return member(p, e, first, closed); }))
                return std::nullopt;
            if (closed)
                break;
            first = false;
        }
        // Only white space may follow.
        for (;;) {
            // After the closing brace, any byte other than white space rejects the file, for
            // example a second object.
            const char* p = m_buffer.data() + m_begin;
            const char* const e = m_buffer.data() + m_end;
            if (whitespace(p, e))
                return std::nullopt;
            // All the bytes now held were white space; dropping them lets fill() reuse the buffer.
            m_begin = m_end;
            if (m_eof)
                return std::move(m_records);
            if (!fill())
                return std::nullopt;
        }
    }

private:
    // ok means parsed and p moved past the value; more means the bytes ran out and the same step
    // runs again after a refill; bail rejects the file.
    enum class Step { ok, more, bail };
    // 4 << 20 is 4,194,304 bytes.
    static constexpr qsizetype kPieceBytes = 4 << 20;
    // Bounds the recursion of skipValue on nested arrays and objects, so deep nesting bails
    // instead of exhausting the stack.
    static constexpr int kMaxDepth = 64;

    // An integer literal that fits keeps its exact qint64 value; any other number keeps only its
    // double.
    struct Number {
        bool integer = false;
        qint64 integerValue = 0;
        double value = 0;
        double asDouble() const { return integer ? double(integerValue) : value; }
    };

    // Runs `parse` from the last safe point; on running out of bytes reads more and runs it again from there.
    template <class Parse> bool attempt(Parse parse) {
        // Each run starts again at m_begin, so a parse cut short by the buffer end leaves no
        // partial effect on the safe point.
        for (;;) {
            const char* p = m_buffer.data() + m_begin;
            const char* const e = m_buffer.data() + m_end;
            switch (parse(p, e)) {
            case Step::ok:
                // Only a whole step moves the safe point forward.
                m_begin = size_t(p - m_buffer.data());
                return true;
            case Step::bail:
                return false;
            case Step::more:
                // Running out at end of file means the file is truncated, so the fast path gives
                // up.
                if (m_eof || !fill())
                    return false;
            }
        }
    }

    // Keeps the bytes after the safe point and reads more behind them; false on a read error.
    bool fill() {
        // Moves the bytes not yet consumed to the front, so the buffer holds at most one
        // unfinished member plus new data.
        if (m_begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        // The buffer is full of unconsumed bytes only when one member is longer than it. For
        // example, a 5 MiB member fills all 4 MiB, and the buffer grows to 8 MiB.
        if (m_end == m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2); // one member larger than a piece
        // The read fills only the free space behind the kept bytes.
        const qint64 read = m_file.read(m_buffer.data() + m_end, qint64(m_buffer.size() - m_end));
        if (read < 0)
            return false;
        // A read of zero bytes marks the end of the file. The next shortage of bytes then fails
        // instead of reading again.
        if (read == 0)
            m_eof = true;
        m_end += size_t(read);
        return true;
    }

    // Skips white space; false when the bytes ran out.
    static bool whitespace(const char*& p, const char* e) {
        // Only the four JSON white-space bytes are skipped; a form feed or a byte-order mark is
        // treated as content.
        while (p < e && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        // True leaves p on the next byte that is not white space.
        return p < e;
    }

    // As ReferenceDate::fromSecondsSinceReference() reads a time, without building a QDateTime where the sum is
    // plainly in range.
    static qint64 msSinceEpoch(double secondsSinceReference) {
        // Below 1e12 seconds the value is at most 1e15 ms, far inside qint64's range of about
        // 9.2e18.
        if (std::abs(secondsSinceReference) < 1e12)
            return ReferenceDate::msecsSinceEpochOf(secondsSinceReference);
        const QDateTime at = ReferenceDate::fromSecondsSinceReference(secondsSinceReference);
        // An out-of-range time becomes the minimum qint64, the value LedgerRecords uses for an
        // invalid time.
        return at.isValid() ? at.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Callers pass only scalar values up to 0x10FFFF, because string() rejects lone surrogates.
    // For example, U+00E9 becomes 0xC3 0xA9.
    static void appendUtf8(std::string& out, char32_t code) {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | code >> 6));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | code >> 12));
            out.push_back(char(0x80 | (code >> 6 & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | code >> 18));
            out.push_back(char(0x80 | (code >> 12 & 0x3F)));
            out.push_back(char(0x80 | (code >> 6 & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    // Bytes of the well-formed UTF-8 sequence starting at p (a byte of 0x80 or more), 0 when it is not one,
    // -1 when it runs past e.
    static int utf8Sequence(const char* p, const char* e) {
        // Reads through unsigned char, so the range tests below work whether char is signed or
        // not.
        const auto byte = [&](int i) { return static_cast<unsigned char>(p[i]); };
        const unsigned char lead = byte(0);
        int length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Lead bytes 0xC0 and 0xC1 would start overlong two-byte forms, so they fall to the
        // rejecting branch.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After 0xE0 a second byte below 0xA0 is an overlong form; after 0xED one above 0x9F
            // encodes a surrogate.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After 0xF0 a second byte below 0x90 is an overlong form; after 0xF4 one above 0x8F
            // goes past U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return 0;
        }
        // The length is checked before the continuation bytes, so a sequence cut by the buffer end
        // asks for more bytes instead of failing.
        if (e - p < length)
            return -1;
        if (byte(1) < low || byte(1) > high)
            return 0;
        for (int i = 2; i < length; ++i) {
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return 0;
        }
        return length;
    }

    // Returns more when fewer than four bytes are left, so an escape split across pieces is read
    // again whole.
    static Step fourHex(const char* p, const char* e, char32_t& value) {
        if (e - p < 4)
            return Step::more;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(p[i]);
            if (digit < 0)
                return Step::bail;
            value = value << 4 | char32_t(digit);
        }
        return Step::ok;
    }

    // A string, decoded to UTF-8 into `out`.
    static Step string(const char*& p, const char* e, std::string& out) {
        // Cleared first, because a retry after a refill parses the same string again into the same
        // buffer.
        out.clear();
        if (p >= e)
            return Step::more;
        if (*p != '"')
            return Step::bail;
        ++p;
        for (;;) {
            // Plain bytes, including valid multi-byte UTF-8, are gathered as one run and copied
            // with one append.
            const char* run = p;
            while (p < e) {
                const auto c = static_cast<unsigned char>(*p);
                // Stops at the closing quote, an escape or a raw control byte below 0x20, which
                // JSON forbids inside strings.
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                if (c < 0x80) {
                    ++p;
                    continue;
                }
                const int length = utf8Sequence(p, e);
                if (length < 0)
                    return Step::more;
                if (length == 0)
                    return Step::bail;
                p += length;
            }
            // The run is kept even when the bytes run out. A retry clears `out` and starts from
            // the opening quote, so nothing is added twice.
            out.append(run, size_t(p - run));
            if (p >= e)
                return Step::more;
            const char c = *p;
            if (c == '"') {
                ++p;
                return Step::ok;
            }
            if (c != '\\')
                return Step::bail; // a raw control character
            // The escape letter is needed before anything is decoded.
            if (e - p < 2)
                return Step::more;
            const char escape = p[1];
            p += 2;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out.push_back(escape);
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                char32_t code = 0;
                if (const Step step = fourHex(p, e, code); step != Step::ok)
                    return step;
                p += 4;
                // A low surrogate not preceded by a high one has no code point.
                if (code >= 0xDC00 && code <= 0xDFFF)
                    return Step::bail; // a lone low surrogate
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (e - p < 2)
                        return Step::more;
                    if (p[0] != '\\' || p[1] != 'u')
                        return Step::bail;
                    char32_t low = 0;
                    if (const Step step = fourHex(p + 2, e, low); step != Step::ok)
                        return step;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Step::bail;
                    p += 6;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            // An unknown escape letter bails here.
            default:
                return Step::bail;
            }
        }
    }

    // A number as JSON spells it; an integer without fraction or exponent that fits keeps its exact value.
    Step number(const char*& p, const char* e, Number& out) const {
        // The literal's text, from start to p, is what from_chars converts below.
        const char* const start = p;
        const auto digits = [&] {
            const char* from = p;
            while (p < e && *p >= '0' && *p <= '9')
                ++p;
            return p - from;
        };
        bool integer = true;
        if (p < e && *p == '-')
            ++p;
        // A leading zero ends the integer part. "01" parses as 0 with p on the '1', and the caller
        // then bails because it needs ',' or '}'.
        if (p < e && *p == '0')
            ++p;
        else if (digits() == 0)
            return p < e || m_eof ? Step::bail : Step::more;
        if (p < e && *p == '.') {
            ++p;
            integer = false;
            if (digits() == 0)
                return p < e || m_eof ? Step::bail : Step::more;
        }
        if (p < e && (*p == 'e' || *p == 'E')) {
            ++p;
            integer = false;
            if (p < e && (*p == '+' || *p == '-'))
                ++p;
            if (digits() == 0)
                return p < e || m_eof ? Step::bail : Step::more;
        }
        // A number that reaches the buffer end may go on in the next piece, so it is parsed again
        // after the refill.
        if (p >= e && !m_eof)
            return Step::more; // more digits may follow
        if (integer) {
            // An integer too large for qint64, such as 9223372036854775808, fails here and is read
            // as a double below.
            const auto [end, error] = std::from_chars(start, p, out.integerValue);
            if (error == std::errc() && end == p) {
                out.integer = true;
                return Step::ok;
            }
        }
        out.integer = false;
        // A value beyond a double's range makes from_chars report an error, so the fast path
        // bails.
        const auto [end, error] = std::from_chars(start, p, out.value);
        if (error != std::errc() || end != p || !std::isfinite(out.value))
            return Step::bail;
        return Step::ok;
    }

    // When the buffer ends inside the word, a matching prefix asks for more. For example, "tr"
    // against "true" returns more.
    static Step literal(const char*& p, const char* e, std::string_view word) {
        if (size_t(e - p) < word.size())
            return std::string_view(p, size_t(e - p)) == word.substr(0, size_t(e - p)) ? Step::more : Step::bail;
        if (std::string_view(p, word.size()) != word)
            return Step::bail;
        p += word.size();
        return Step::ok;
    }

    // Any value, checked and dropped (a key a later version added).
    Step skipValue(const char*& p, const char* e, int depth) {
        // Each nesting level adds one to depth, so more than kMaxDepth levels bail.
        if (depth > kMaxDepth)
            return Step::bail;
        if (!whitespace(p, e))
            return Step::more;
        switch (*p) {
        case '"':
            // Strings are decoded only to check them; m_skipped is scratch space.
            return string(p, e, m_skipped);
        case 't':
            return literal(p, e, "true");
        case 'f':
            return literal(p, e, "false");
        case 'n':
            return literal(p, e, "null");
        case '{':
        case '[': {
            // Arrays and objects share the loop; only objects read a key and a colon before each
            // value.
            const bool object = *p == '{';
            const char close = object ? '}' : ']';
            ++p;
            if (!whitespace(p, e))
                return Step::more;
            if (*p == close) {
                ++p;
                return Step::ok;
            }
            for (;;) {
                if (object) {
                    if (const Step step = string(p, e, m_skipped); step != Step::ok)
                        return step;
                    if (!whitespace(p, e))
                        return Step::more;
                    if (*p++ != ':')
                        return Step::bail;
                }
                if (const Step step = skipValue(p, e, depth + 1); step != Step::ok)
                    return step;
                if (!whitespace(p, e))
                    return Step::more;
                if (*p == close) {
                    ++p;
                    return Step::ok;
                }
                if (*p++ != ',')
                    return Step::bail;
                if (!whitespace(p, e))
                    return Step::more;
            }
        }
        // Anything else must be a number. A stray byte such as 'x' yields no digits and bails
        // inside number().
        default: {
            Number ignored;
            return number(p, e, ignored);
        }
        }
    }

    // ws [',' ws] "key": {record}, or ws '}' (then `closed`).
    Step member(const char*& p, const char* e, bool first, bool& closed) {
        // Reads one member of the top-level object, or the closing brace of that object.
        if (!whitespace(p, e))
            return Step::more;
        if (*p == '}') {
            ++p;
            closed = true;
            return Step::ok;
        }
        // Every member after the first needs a comma before it, so a trailing comma bails on the
        // '}' that follows it.
        if (!first) {
            if (*p++ != ',')
                return Step::bail;
            if (!whitespace(p, e))
                return Step::more;
        }
        // The key lands in m_key; record() then copies it into m_parts.key.
        if (const Step step = string(p, e, m_key); step != Step::ok)
            return step;
        if (!whitespace(p, e))
            return Step::more;
        if (*p++ != ':')
            return Step::bail;
        if (!whitespace(p, e))
            return Step::more;
        // Fills m_parts; the append that follows copies the texts into the records' own buffer.
        if (const Step step = record(p, e); step != Step::ok)
            return step;
        // A repeated member name (keyTaken) goes to the general reader: there the last one counts.
        return m_records.append(m_parts) == LedgerRecords::Appended::added ? Step::ok : Step::bail;
    }

    // The record object, into m_parts (its texts point into the members' buffers).
    Step record(const char*& p, const char* e) {
        // One bit per field lets `seen` catch repeats and missing required fields.
        enum Field : unsigned {
            fingerprint = 1,
            sourceFileName = 2,
            fileSize = 4,
            cloudFileId = 8,
            cloudPath = 16,
            uploadedAt = 32,
            md5Checksum = 64,
            sourceModifiedAt = 128,
            accountId = 256,
            cloudCopyMissingAt = 512,
        };
        // The six fields a record must have; md5Checksum, sourceModifiedAt, accountId and
        // cloudCopyMissingAt may be absent or null.
        constexpr unsigned required = fingerprint | sourceFileName | fileSize | cloudFileId | cloudPath | uploadedAt;
        // member() has already made sure a byte is there, after skipping white space.
        if (*p++ != '{')
            return Step::bail;
        // Bits of the known fields read so far in this record.
        unsigned seen = 0;
        // Resets the optional fields, so one record's values do not carry over to the next.
        m_parts = LedgerRecords::Parts{};
        m_parts.key = m_key;
        if (!whitespace(p, e))
            return Step::more;
        // An empty object lacks every required field.
        if (*p == '}') {
            ++p;
            return Step::bail; // no required field
        }
        // A string for a text field; null only where the field may be absent.
        const auto text = [&](std::string& into, bool optional, std::optional<QByteArrayView>* optionalOut,
                              QByteArrayView* out) {
            // Null is taken only for optional fields, and it leaves the optional empty.
            if (p < e && *p == 'n') {
                if (!optional)
                    return Step::bail;
                return literal(p, e, "null");
            }
            const Step step = string(p, e, into);
            if (step == Step::ok) {
                // The view points into the member string `into`. It stays valid until the next
                // record parses that field again, which comes after the append has copied it.
                if (optionalOut)
                    *optionalOut = QByteArrayView(into);
                else
                    *out = QByteArrayView(into);
            }
            return step;
        };
        // Dates are numbers of seconds since the reference date; a required date that is null
        // bails.
        const auto date = [&](std::optional<qint64>* optionalOut, qint64* out) {
            if (p < e && *p == 'n') {
                if (!optionalOut)
                    return Step::bail;
                return literal(p, e, "null");
            }
            // The check needs p < e, because the caller has not skipped white space to guarantee a
            // byte.
            if (p < e && *p != '-' && (*p < '0' || *p > '9'))
                return Step::bail;
            Number value;
            const Step step = number(p, e, value);
            if (step != Step::ok)
                return step;
            // The time is stored in milliseconds, converted as msSinceEpoch describes.
            const qint64 at = msSinceEpoch(value.asDouble());
            if (optionalOut)
                *optionalOut = at;
            else
                *out = at;
            return Step::ok;
        };
        for (;;) {
            // Every member of a record must start with a string name.
            if (const Step step = string(p, e, m_fieldName); step != Step::ok)
                return step;
            if (!whitespace(p, e))
                return Step::more;
            if (*p++ != ':')
                return Step::bail;
            if (!whitespace(p, e))
                return Step::more;
            // Valid while m_fieldName is unchanged, which holds for this whole pass of the loop.
            const std::string_view name = m_fieldName;
            Field field;
            Step step;
            if (name == "fingerprint") {
                field = fingerprint;
                step = text(m_fingerprint, false, nullptr, &m_parts.fingerprint);
            } else if (name == "sourceFileName") {
                field = sourceFileName;
                step = text(m_sourceFileName, false, nullptr, &m_parts.sourceFileName);
            } else if (name == "fileSize") {
                field = fileSize;
                // The white space skipped above guarantees a byte at p here.
                if (*p != '-' && (*p < '0' || *p > '9'))
                    return Step::bail;
                Number value;
                step = number(p, e, value);
                if (step == Step::ok) {
                    const double asDouble = value.asDouble();
                    // The size must be whole and below 2^63 in magnitude. 1.5 bails, while 1e3
                    // passes as 1000.
                    if (asDouble != std::trunc(asDouble) || std::abs(asDouble) >= 9223372036854775808.0)
                        return Step::bail;
                    // An exact integer keeps its value; a whole double such as 1e3 is converted.
                    m_parts.fileSize = value.integer ? value.integerValue : qint64(asDouble);
                }
            } else if (name == "cloudFileId") {
                field = cloudFileId;
                step = text(m_cloudFileId, false, nullptr, &m_parts.cloudFileId);
            } else if (name == "cloudPath") {
                field = cloudPath;
                step = text(m_cloudPath, false, nullptr, &m_parts.cloudPath);
            } else if (name == "uploadedAt") {
                field = uploadedAt;
                step = date(nullptr, &m_parts.uploadedAt);
            } else if (name == "md5Checksum") {
                field = md5Checksum;
                step = text(m_md5Checksum, true, &m_parts.md5Checksum, nullptr);
            } else if (name == "sourceModifiedAt") {
                field = sourceModifiedAt;
                step = date(&m_parts.sourceModifiedAt, nullptr);
            } else if (name == "accountId") {
                field = accountId;
                step = text(m_accountId, true, &m_parts.accountId, nullptr);
            } else if (name == "cloudCopyMissingAt") {
                field = cloudCopyMissingAt;
                step = date(&m_parts.cloudCopyMissingAt, nullptr);
            } else {
                // Unknown fields count as no bit, so they are neither required nor checked for
                // repeats.
                field = Field(0);
                step = skipValue(p, e, 1);
            }
            if (step != Step::ok)
                return step;
            // A repeated known field bails.
            if (seen & field)
                return Step::bail; // a repeated field: the last one counts there
            seen |= field;
            if (!whitespace(p, e))
                return Step::more;
            if (*p == '}') {
                ++p;
                // A record that is missing any required field bails.
                return (seen & required) == required ? Step::ok : Step::bail;
            }
            // Fields are separated by commas; anything else bails.
            if (*p++ != ',')
                return Step::bail;
            if (!whitespace(p, e))
                return Step::more;
        }
    }

    // Borrowed from decode(), which owns the file.
    QFile& m_file;
    // Bytes from m_begin to m_end are read but not yet consumed; m_begin is the safe point that
    // attempt() restarts from.
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    // Set once a read returns nothing, so every later shortage of bytes fails.
    bool m_eof = false;
    LedgerRecords m_records;
    // Reused for every record. Its texts view m_key and the member strings below, so it is only
    // valid between record() and the append.
    LedgerRecords::Parts m_parts;
    std::string m_key;
    std::string m_fieldName;
    // Scratch space for strings that skipValue drops.
    std::string m_skipped;
    std::string m_fingerprint;
    std::string m_sourceFileName;
    std::string m_cloudFileId;
    std::string m_cloudPath;
    std::string m_md5Checksum;
    std::string m_accountId;
};

// The entries through the general JSON reader; none when anything in the file is not a ledger.
std::optional<LedgerRecords> decodeWhole(QFile& file) {
    // The general reader needs the whole file in memory.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    QJsonParseError error;
    // Qt's JSON reader also decides every form the piece reader gave up on.
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    QMap<QString, LedgerEntry> entries;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Every member must be an object that LedgerEntry::fromJson accepts; one bad member
        // rejects the whole file.
        if (!it.value().isObject())
            return std::nullopt;
        auto entry = LedgerEntry::fromJson(it.value().toObject());
        if (!entry)
            return std::nullopt;
        // Stored under the member name, as written, even where it differs from the entry's fingerprint.
        entries.insert(it.key(), std::move(*entry));
    }
    // The constructor inserts the entries in QMap key order.
    return LedgerRecords(entries);
}

// The entries of a readable file; none when anything in it is not a ledger.
std::optional<LedgerRecords> decode(const QString& path) {
    // Only a regular file is opened: a FIFO at this path would block the reader forever.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // Unbuffered, because PieceReader keeps its own buffer and reads in large pieces.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // The fast path returns a result only when it accepted the whole file.
    if (auto records = PieceReader(file).read())
        return records;
    // The piece reader has consumed bytes, so the general reader starts again from the beginning.
    if (!file.seek(0))
        return std::nullopt;
    return decodeWhole(file);
}

} // namespace

// A missing file yields empty contents. A file neither reader accepts is reported unreadable and
// renamed aside.
LedgerFile::Contents LedgerFile::load(const QString& path) {
    Contents contents;
    const QFileInfo info(path);
    // A dangling symbolic link does not count as existing but is still handled here: decode()
    // fails on it because it is no regular file, and the link is set aside.
    if (!info.exists() && !info.isSymLink())
        return contents;
    if (auto entries = decode(path)) {
        contents.entries = std::move(*entries);
        return contents;
    }
    // setAsidePath stays empty when the rename failed, with unreadable still set.
    contents.unreadable = true;
    contents.setAsidePath = setAside(path);
    return contents;
}

// Collects every piece the sink receives into one array; the sink always returns true, so no piece
// is refused.
QByteArray LedgerFile::serialize(const LedgerRecords& entries) {
    QByteArray out;
    entries.serialize([&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

bool LedgerFile::write(const QString& path, const LedgerRecords& entries) {
    // A failure to create the folder shows up as a failed open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place only on commit(), which is what
    // makes the write atomic.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner only, like every file of the application folder; set on the new file before any byte goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write of any piece makes the sink return false, which stops the serialization.
    const bool written = entries.serialize(
        [&file](QByteArrayView piece) { return file.write(piece.data(), piece.size()) == piece.size(); });
    // Buffered bytes that find no space fail in flush(); commit() would still put the short file in place.
    if (!written || !file.flush()) {
        // Drops the temporary file and leaves the old ledger in place.
        file.cancelWriting();
        return false;
    }
    // The rename into place can still fail, and that returns false.
    return file.commit();
}

// The timestamp has a resolution of one second, so two set-asides in the same second take the
// counter.
QString LedgerFile::setAside(const QString& path) {
    const QString base = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // A dangling link at a candidate name counts as taken, even though exists() is false for it.
    // The counter starts at 2, giving base-2, base-3 and so on.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // QDir::rename also moves a directory that sits where the file should be.
    if (!QDir().rename(path, target))
        return {};
    return target;
}
