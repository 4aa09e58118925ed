/*
 * Serves the parcel texts straight from a vector, with a row-to-reason map deciding which rows get
 * a tooltip, dark red text and a leading asterisk. Both setters reset the whole model, so the view
 * drops its selection and asks again for every row it paints.
 */
#include "ui/parcel_list_model.h"

#include <QBrush>
#include <QColor>

namespace kelvara {

void ParcelListModel::set_rows(std::vector<std::string> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  // Marks are keyed by row index, so they would point at the wrong parcels once the rows change;
  // set_marks has to follow set_rows.
  marks_.clear();
  endResetModel();
}

void ParcelListModel::set_marks(std::map<int, QString> reasons) {
  beginResetModel();
  marks_ = std::move(reasons);
  endResetModel();
}

int ParcelListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ParcelListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const auto mark = marks_.find(index.row());
  const bool marked = mark != marks_.end();
  if (role == Qt::ToolTipRole && marked) return mark->second;
  if (role == Qt::ForegroundRole && marked) return QBrush(QColor(176, 0, 0));
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  QString row = QString::fromStdString(rows_[static_cast<std::size_t>(index.row())]);
  // The number is right-aligned in six columns: its first column is a blank below 100,000.
  if (marked && row.startsWith(QLatin1Char(' '))) row[0] = QLatin1Char('*');
  return row;
}

}  // namespace kelvara
