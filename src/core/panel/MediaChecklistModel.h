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
    };

    explicit MediaChecklistModel(const LocalizationManager& loc, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChecklistRow>& rows() const { return m_rows; }
    void setRows(QList<ChecklistRow> rows);

private:
    const LocalizationManager& m_loc;
    QList<ChecklistRow> m_rows;
};
