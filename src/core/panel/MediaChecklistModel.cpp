/*
 * Serves checklist rows to a list view, reading each role from the stored ChecklistRow and
 * building badge, action, date and size texts on every read through the rules, the formatters and
 * the localization manager. setRows compares the new ids with a hash from id to row index. When
 * the same ids sit at the same indexes, it updates the rows in place and signals only the changed
 * span; anything else resets the whole model. updateRow replaces one row found through that hash,
 * and retranslate marks every row changed so the view asks for the texts again in the new
 * language.
 */
#include "panel/MediaChecklistModel.h"

#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"

namespace {

// Gives the string that RowActionRole carries; none falls through to an empty string.
QString actionName(RowAction action) {
    switch (action) {
    case RowAction::pauseCurrent:
        return QStringLiteral("pauseCurrent");
    case RowAction::resumeItem:
        return QStringLiteral("resumeItem");
    case RowAction::prioritize:
        return QStringLiteral("prioritize");
    case RowAction::requestDelete:
        return QStringLiteral("requestDelete");
    case RowAction::none:
        break;
    }
    return {};
}

} // namespace

MediaChecklistModel::MediaChecklistModel(const LocalizationManager& loc, QObject* parent)
    : QAbstractListModel(parent), m_loc(loc) {}

int MediaChecklistModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MediaChecklistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const ChecklistRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case FilenameRole:
        return row.item.filename;
    case ItemIdRole:
        return row.item.id();
    case IconNameRole:
        return AppFormatters::mediaIconName(row.item.kind);
    case IsJunkRole:
        return row.item.isJunk;
    case IsCorruptRole:
        return row.item.isCorrupt;
    case IsSelectedRole:
        return row.selected;
    case SelectionEnabledRole:
        return row.selectionEnabled;
    case IsCurrentRole:
        return row.current;
    case BadgeTextRole:
        // Texts are not stored in the row but built here on each read, which is why retranslate
        // only has to signal a change.
        return ChecklistRules::badgeText(row, m_loc);
    case BadgeColorRole:
        return ChecklistRules::badgeColor(row);
    case RowActionRole:
        return actionName(row.action);
    case ActionTextRole:
        return ChecklistRules::actionText(row.action, m_loc);
    case VolumeLabelRole:
        return row.volumeLabel;
    case DateTextRole:
        return AppFormatters::formattedDate(row.item.creationDate);
    case SizeTextRole:
        return AppFormatters::formattedBytes(row.item.sizeBytes);
    case SizeBytesRole:
        return row.item.sizeBytes;
    case RemovableRole:
        return row.removable;
    case RemoveTextRole:
        // The same text for every row.
        return m_loc.removeFromQueue();
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaChecklistModel::roleNames() const {
    return {{ItemIdRole, "itemId"},
            {FilenameRole, "filename"},
            {IconNameRole, "iconName"},
            {IsJunkRole, "isJunk"},
            {IsCorruptRole, "isCorrupt"},
            {IsSelectedRole, "isSelected"},
            {SelectionEnabledRole, "selectionEnabled"},
            {IsCurrentRole, "isCurrent"},
            {BadgeTextRole, "badgeText"},
            {BadgeColorRole, "badgeColor"},
            {RowActionRole, "rowAction"},
            {ActionTextRole, "actionText"},
            {VolumeLabelRole, "volumeLabel"},
            {DateTextRole, "dateText"},
            {SizeTextRole, "sizeText"},
            {SizeBytesRole, "sizeBytes"},
            {RemovableRole, "removable"},
            {RemoveTextRole, "removeText"}};
}

void MediaChecklistModel::setRows(QList<ChecklistRow> rows) {
    QHash<QString, int> byId;
    byId.reserve(rows.size());
    // sameOrder starts true only when the counts match, then stays true only while each id keeps
    // its old index. For example, old rows [a,b] and new rows [b,a] give b an old index of 1 at
    // position 0, so the model resets. An id that is new gets -1, which never matches.
    bool sameOrder = rows.size() == m_rows.size();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString id = rows[i].item.id();
        byId.insert(id, int(i));
        sameOrder = sameOrder && m_indexById.value(id, -1) == int(i);
    }
    // A change of membership or order resets the view. m_indexById is rebuilt only here, which
    // suffices because in the other branch every id keeps its index.
    if (!sameOrder) {
        beginResetModel();
        m_rows = std::move(rows);
        m_indexById = std::move(byId);
        endResetModel();
        return;
    }
    // Only the rows that differ are redrawn.
    int first = -1;
    int last = -1;
    // Rows equal under the defaulted operator== are skipped. first and last bound the changed
    // span, so one dataChanged covers it, unchanged rows in between included; changes at 2 and 5
    // signal 2 to 5.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        first = first < 0 ? int(i) : first;
        last = int(i);
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last));
}

bool MediaChecklistModel::updateRow(ChecklistRow row) {
    const int i = indexOf(row.item.id());
    if (i < 0)
        return false;
    // True without a signal when nothing differs, so a caller can tell an unchanged row from a
    // missing one.
    if (m_rows[i] == row)
        return true;
    m_rows[i] = std::move(row);
    Q_EMIT dataChanged(index(i), index(i));
    return true;
}

void MediaChecklistModel::retranslate() {
    // An empty model is skipped, since index(0) and index(-1) would not be valid there.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}
