#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The subset of Drive's search language the program sends: clauses on name, mimeType and trashed, 'ID' in parents
// and appProperties has { key='K' and value='V' }, joined by "and". Anything else is refused so that a malformed
// query shows up as a 400.
class DriveQuery {
public:
    struct Clause {
        enum class Kind { Name, MimeType, Trashed, InParents, AppProperty };
        Kind kind = Kind::Name;
        bool negated = false; // "!=" instead of "="
        QString value;        // "true"/"false" for Trashed
        QString key;          // AppProperty only
    };

    // Empty text matches everything. Returns nothing when the text is not understood; error() says why.
    static std::optional<DriveQuery> parse(const QString& text, QString* error = nullptr);

    bool matches(const QString& name, const QString& mimeType, bool trashed, const QStringList& parents,
                 const QMap<QString, QString>& appProperties = {}) const;
    const std::vector<Clause>& clauses() const { return m_clauses; }

private:
    std::vector<Clause> m_clauses;
};
