/*
 * Parses a field-selection string such as `files(id,name),nextPageToken` into a tree of masks, and
 * filters JSON objects with it. Each node maps selected names to child masks, and `*` marks that
 * every field at that level is wanted. `apply` recurses through nested objects and arrays of
 * objects using `selects` and `child`.
 */
#include "FieldMask.h"

#include <QJsonArray>
#include <QStringList>

namespace {

void skipBlanks(const QString& text, qsizetype& pos) {
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
}

} // namespace

// Blank or whitespace-only text yields an empty mask, which `apply` treats as "everything".
// `error` is optional; a local string takes the message when it is null.
std::optional<FieldMask> FieldMask::parse(const QString& text, QString* error) {
    QString scratch;
    QString& why = error ? *error : scratch;
    FieldMask mask;
    qsizetype pos = 0;
    skipBlanks(text, pos);
    if (pos >= text.size())
        return mask;
    if (!mask.parseList(text, pos, false, why))
        return std::nullopt;
    return mask;
}

// Example: for `a(b),c`, `a` gets a child mask holding `b` and `c` gets an empty child. A repeated
// name replaces its earlier entry. A trailing comma fails as a missing name, and at top level `)`
// is an unexpected character.
bool FieldMask::parseList(const QString& text, qsizetype& pos, bool nested, QString& error) {
    for (;;) {
        skipBlanks(text, pos);
        const qsizetype start = pos;
        // Names are letters, digits and underscores only, so a path like `a/b` fails at the slash.
        while (pos < text.size() && (text.at(pos).isLetterOrNumber() || text.at(pos) == QLatin1Char('_')))
            ++pos;
        if (pos == start && pos < text.size() && text.at(pos) == QLatin1Char('*'))
            ++pos;
        const QString name = text.mid(start, pos - start);
        if (name.isEmpty()) {
            error = QStringLiteral("Invalid field selection: a name is missing at offset %1").arg(start);
            return false;
        }
        skipBlanks(text, pos);
        auto child = std::make_shared<FieldMask>();
        if (pos < text.size() && text.at(pos) == QLatin1Char('(')) {
            ++pos;
            if (!child->parseList(text, pos, true, error))
                return false;
            skipBlanks(text, pos);
        }
        if (name == QLatin1String("*"))
            m_all = true;
        else
            m_children[name] = child;
        if (pos >= text.size()) {
            if (nested) {
                error = QStringLiteral("Invalid field selection: a closing parenthesis is missing");
                return false;
            }
            return true;
        }
        const QChar c = text.at(pos++);
        if (c == QLatin1Char(')') && nested)
            return true;
        if (c != QLatin1Char(',')) {
            error = QStringLiteral("Invalid field selection: unexpected '%1'").arg(c);
            return false;
        }
    }
}

bool FieldMask::selects(const QString& name) const {
    return isEmpty() || m_children.count(name) > 0;
}

// Both `*` and an unlisted name yield an empty mask, so that subtree is returned whole.
FieldMask FieldMask::child(const QString& name) const {
    if (m_all)
        return {};
    const auto it = m_children.find(name);
    return it == m_children.end() ? FieldMask() : *it->second;
}

QJsonObject FieldMask::apply(const QJsonObject& object) const {
    if (isEmpty())
        return object;
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!selects(it.key()))
            continue;
        const FieldMask sub = child(it.key());
        if (it.value().isObject()) {
            result.insert(it.key(), sub.apply(it.value().toObject()));
        } else if (it.value().isArray()) {
            QJsonArray array;
            for (const QJsonValue& element : it.value().toArray())
                array.append(element.isObject() ? QJsonValue(sub.apply(element.toObject())) : element);
            result.insert(it.key(), array);
        } else {
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

// Checks top-level names only, in `m_children` iteration order. An empty string means every name
// is known.
QString FieldMask::firstUnknown(const QStringList& known) const {
    for (const auto& [name, sub] : m_children) {
        if (!known.contains(name))
            return name;
    }
    return {};
}
