#pragma once
// The rows of the main window's parcel list (List1) as an item model: the texts the load
// built, one row per parcel and the total row last, each shown as it is. The view asks only
// for the rows it paints, so a district of tens of thousands of parcels is listed without an
// item object per row.
#include <QAbstractListModel>
#include <QString>
#include <map>
#include <string>
#include <vector>

namespace kelvara {

class ParcelListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // Replaces every row (an empty vector empties the list); the selection goes with them, and
  // so do the marks.
  void set_rows(std::vector<std::string> rows);

  // Marks rows whose figure needs a second look (a parcel that lost a boundary point at the
  // load): a "*" in the row's first column, dark red text, and the reason as its tooltip.
  void set_marks(std::map<int, QString> reasons);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::string> rows_;
  std::map<int, QString> marks_;
};

}  // namespace kelvara
