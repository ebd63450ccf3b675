#pragma once

#include "panel/ChecklistRules.h"

#include <QAbstractListModel>

class LocalizationManager;

// The checklist rows in panel order, for the view. A refresh with the same items in the same order only
// updates the rows, so the view keeps its scroll position while badges change during an upload.
class MediaChecklistModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        FilenameRole,
        IconNameRole,
        IsJunkRole,
        IsCorruptRole,
        IsSelectedRole,
        SelectionEnabledRole,
        IsCurrentRole,
        BadgeTextRole,
        BadgeColorRole,
        // "pauseCurrent", "resumeItem", "prioritize", "requestDelete", or "" for none
        RowActionRole,
        ActionTextRole,
        VolumeLabelRole,
        DateTextRole,
        SizeTextRole,
        SizeBytesRole,
        // A queued or paused row: "Remove from queue" is offered, with its text.
        RemovableRole,
        RemoveTextRole,
    };

    explicit MediaChecklistModel(const LocalizationManager& loc, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChecklistRow>& rows() const { return m_rows; }
    void setRows(QList<ChecklistRow> rows);
    // The row of the item, -1 when it has none.
    int indexOf(const QString& itemId) const { return m_indexById.value(itemId, -1); }
    // Replaces the row of the same item in place; false when the item has none.
    bool updateRow(ChecklistRow row);
    // Every row's texts anew (the language changed).
    void retranslate();

private:
    const LocalizationManager& m_loc;
    QList<ChecklistRow> m_rows;
    QHash<QString, int> m_indexById;
};
