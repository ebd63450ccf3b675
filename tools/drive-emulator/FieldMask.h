#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

// Drive's partial-response "fields" parameter: "nextPageToken, files(id, name, size)". Applied to a full
// resource it keeps only the selected members, as Google does; an empty mask keeps everything.
class FieldMask {
public:
    static std::optional<FieldMask> parse(const QString& text, QString* error = nullptr);

    bool isEmpty() const { return m_all || m_children.empty(); }
    bool selects(const QString& name) const;
    // The mask below a member ("files" in the example); an empty mask when the member was named bare.
    FieldMask child(const QString& name) const;
    QJsonObject apply(const QJsonObject& object) const;
    // Names not in known (at this level) make the mask invalid; returns the first such name.
    QString firstUnknown(const QStringList& known) const;

private:
    bool parseList(const QString& text, qsizetype& pos, bool nested, QString& error);

    bool m_all = false;
    std::map<QString, std::shared_ptr<FieldMask>> m_children;
};
