#pragma once

#include "commands/CommandSearch.h"

#include <QAbstractListModel>

namespace corvane {

// The palette's rows as a one-column list: headers are never selectable, disabled items are
// shown but cannot be chosen.
class PaletteModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { shortcutRole = Qt::UserRole + 1, headerRole };

    using QAbstractListModel::QAbstractListModel;

    const QList<PaletteRow> &rows() const { return m_rows; }
    void setRows(QList<PaletteRow> rows);
    // The item of a row when it is an enabled item; nothing for headers and disabled items.
    const PaletteItem *enabledItem(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<PaletteRow> m_rows;
};

} // namespace corvane
