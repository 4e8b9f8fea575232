/*
 * Presents the palette's rows to a list view. Header rows answer display text, accessible text and
 * headerRole. Item rows also give their shortcut. Only enabled items get enabled and selectable
 * flags, and enabledItem is the one check for whether a row can be chosen.
 */
#include "app/palette/PaletteModel.h"

namespace corvane {

void PaletteModel::setRows(QList<PaletteRow> rows)
{
    // A model reset replaces every row, so attached views drop their selection and current index.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const PaletteItem *PaletteModel::enabledItem(int row) const
{
    // Out-of-range rows, including the -1 of an invalid index, give null instead of indexing the
    // list.
    if (row < 0 || row >= m_rows.size() || m_rows[row].isHeader())
        return nullptr;
    const PaletteItem &item = m_rows[row].paletteItem();
    return item.isEnabled ? &item : nullptr;
}

int PaletteModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant PaletteModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes, indexes of another model and child indexes all give an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PaletteRow &row = m_rows[index.row()];
    if (row.isHeader()) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.headerTitle();
        case headerRole:
            return true;
        default:
            return {};
        }
    }
    const PaletteItem &item = row.paletteItem();
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case shortcutRole:
        return item.shortcut;
    case headerRole:
        return false;
    case Qt::AccessibleTextRole:
        // The non-empty ones of title and shortcut.
        return item.shortcut.isEmpty() ? item.title : item.title + u", " + item.shortcut;
    default:
        return {};
    }
}

Qt::ItemFlags PaletteModel::flags(const QModelIndex &index) const
{
    // Headers and disabled items get no enabled or selectable flag, so the view cannot select
    // them.
    if (!enabledItem(index.row()))
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace corvane
