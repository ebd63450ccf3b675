/*
 * Parses a Drive search string into a flat list of clauses and tests a file's attributes against
 * them. The anonymous Tokenizer walks the text by position and hands out bare words and quoted
 * literals. parse() reads one clause at a time, passes the appProperties form to parseAppProperty,
 * and requires "and" between clauses. matches() requires every stored clause to hold, and each
 * clause's negated flag inverts only its own test.
 */
#include "DriveQuery.h"

namespace {

// Holds a reference to the text, not a copy, so the text must outlive the tokenizer. m_pos only
// moves forward, and every reader skips whitespace before it looks at a character.
class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : m_text(text) {}

    void skipBlanks() {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool atEnd() {
        skipBlanks();
        return m_pos >= m_text.size();
    }
    bool peekQuote() {
        skipBlanks();
        return m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'');
    }
    // A bare word: letters, an operator, or a brace.
    QString word() {
        skipBlanks();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && (m_text.at(m_pos) == QLatin1Char('{') || m_text.at(m_pos) == QLatin1Char('}')))
            return m_text.mid(m_pos++, 1);
        // '=' or '!' may be followed by one '=', so "=", "==", "!" and "!=" each come back as one
        // word; parse() then accepts only "=" and "!=".
        if (m_pos < m_text.size() && (m_text.at(m_pos) == QLatin1Char('=') || m_text.at(m_pos) == QLatin1Char('!'))) {
            ++m_pos;
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('='))
                ++m_pos;
            return m_text.mid(start, m_pos - start);
        }
        // When the next character is none of the above, nothing is consumed and an empty word
        // comes back, which no caller accepts as a keyword or an operator.
        while (m_pos < m_text.size() && m_text.at(m_pos).isLetter())
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    // A string literal in single quotes; inside it only \\ and \' are escapes.
    std::optional<QString> literal(QString* error) {
        skipBlanks();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char('\'')) {
            *error = QStringLiteral("expected a quoted value at offset %1").arg(m_pos);
            return std::nullopt;
        }
        ++m_pos;
        QString value;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('\''))
                return value;
            // A backslash as the last character ends the loop and is reported as an unterminated
            // value. For example, the quoted text 'a\'b' yields a'b, and 'a\\b' yields a\b.
            if (c == QLatin1Char('\\')) {
                if (m_pos >= m_text.size())
                    break;
                const QChar escaped = m_text.at(m_pos++);
                if (escaped != QLatin1Char('\\') && escaped != QLatin1Char('\'')) {
                    *error = QStringLiteral("invalid escape \\%1").arg(escaped);
                    return std::nullopt;
                }
                value += escaped;
                continue;
            }
            value += c;
        }
        *error = QStringLiteral("unterminated quoted value");
        return std::nullopt;
    }

private:
    const QString& m_text;
    qsizetype m_pos = 0;
};

// "has { key='K' and value='V' }", after the word appProperties.
bool parseAppProperty(Tokenizer& tokens, DriveQuery::Clause* clause, QString* why) {
    // Each expected word is compared without regard to case, so HAS { KEY = ... } also parses.
    // word() returns braces and '=' as single tokens, so no blanks are needed around them.
    const auto expect = [&](const char* word) {
        if (tokens.word().compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
        *why = QStringLiteral("appProperties takes has { key='K' and value='V' }");
        return false;
    };
    if (!expect("has") || !expect("{") || !expect("key") || !expect("="))
        return false;
    const auto key = tokens.literal(why);
    if (!key)
        return false;
    if (!expect("and") || !expect("value") || !expect("="))
        return false;
    const auto value = tokens.literal(why);
    if (!value || !expect("}"))
        return false;
    clause->kind = DriveQuery::Clause::Kind::AppProperty;
    clause->key = *key;
    clause->value = *value;
    return true;
}

} // namespace

// why refers either to the caller's error or to a local scratch string, so every failure path can
// write to it whether or not error was given. Empty or all-blank text gives a query with no
// clauses.
std::optional<DriveQuery> DriveQuery::parse(const QString& text, QString* error) {
    QString scratch;
    QString& why = error ? *error : scratch;
    DriveQuery query;
    Tokenizer tokens(text);
    if (tokens.atEnd())
        return query;
    for (;;) {
        Clause clause;
        if (tokens.peekQuote()) {
            const auto value = tokens.literal(&why);
            if (!value)
                return std::nullopt;
            // "in" and "parents" are compared with case, unlike "and". A quoted clause never sets
            // negated.
            if (tokens.word() != QLatin1String("in") || tokens.word() != QLatin1String("parents")) {
                why = QStringLiteral("expected \"in parents\" after a quoted value");
                return std::nullopt;
            }
            clause.kind = Clause::Kind::InParents;
            clause.value = *value;
        } else if (const QString field = tokens.word(); field == QLatin1String("appProperties")) {
            if (!parseAppProperty(tokens, &clause, &why))
                return std::nullopt;
        } else {
            const QString op = tokens.word();
            if (op != QLatin1String("=") && op != QLatin1String("!=")) {
                why = QStringLiteral("unsupported operator \"%1\" after \"%2\"").arg(op, field);
                return std::nullopt;
            }
            clause.negated = op == QLatin1String("!=");
            if (field == QLatin1String("trashed")) {
                clause.kind = Clause::Kind::Trashed;
                // trashed takes a bare word, not a quoted literal. true and false are checked with
                // case, so trashed = 'false' fails here because word() returns nothing at the
                // quote.
                clause.value = tokens.word();
                if (clause.value != QLatin1String("true") && clause.value != QLatin1String("false")) {
                    why = QStringLiteral("trashed takes true or false");
                    return std::nullopt;
                }
            } else if (field == QLatin1String("name") || field == QLatin1String("mimeType")) {
                clause.kind = field == QLatin1String("name") ? Clause::Kind::Name : Clause::Kind::MimeType;
                const auto value = tokens.literal(&why);
                if (!value)
                    return std::nullopt;
                clause.value = *value;
            } else {
                why = QStringLiteral("unsupported field \"%1\"").arg(field);
                return std::nullopt;
            }
        }
        query.m_clauses.push_back(clause);
        if (tokens.atEnd())
            return query;
        // A trailing "and" with nothing after it loops back, and the query then fails when the
        // next clause is read.
        if (tokens.word().compare(QLatin1String("and"), Qt::CaseInsensitive) != 0) {
            why = QStringLiteral("clauses must be joined by \"and\"");
            return std::nullopt;
        }
    }
}

// Every clause must hold. A clause fails when its raw test equals its negated flag. For name !=
// 'a', a file named a gives hit=true against negated=true and is rejected, while a file named b
// gives false against true and passes. With no clauses, every file matches.
bool DriveQuery::matches(const QString& name, const QString& mimeType, bool trashed, const QStringList& parents,
                         const QMap<QString, QString>& appProperties) const {
    for (const Clause& clause : m_clauses) {
        bool hit = false;
        switch (clause.kind) {
        case Clause::Kind::Name:
            hit = name == clause.value;
            break;
        case Clause::Kind::MimeType:
            hit = mimeType == clause.value;
            break;
        case Clause::Kind::Trashed:
            hit = trashed == (clause.value == QLatin1String("true"));
            break;
        case Clause::Kind::InParents:
            hit = parents.contains(clause.value);
            break;
        case Clause::Kind::AppProperty:
            // A file without the key never matches, whatever value the clause asks for.
            hit = appProperties.contains(clause.key) && appProperties.value(clause.key) == clause.value;
            break;
        }
        if (hit == clause.negated)
            return false;
    }
    return true;
}
