#pragma once
// The parcel list beside the map: lot label, area as the main window's list shows it and the
// number of vertices, with a filter box above it. The filter finds lots as the main window's
// name box does (core's lot_name_key): a name typed as the file spells it, in full-width
// characters, finds the lot as the list shows it.
#include <QWidget>
#include <cstddef>
#include <optional>

#include "viewer/drawing_model.h"

class QLineEdit;
class QTableView;

namespace kelvara::viewer {

class ParcelTableModel;
class LotFilter;

class ParcelListPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ParcelListPanel(QWidget* parent = nullptr);

  // The parcels to list (must outlive their use here); nullptr empties the list.
  void set_model(const DrawingModel* model);

  // Marks the parcel's row (scrolled into view) without telling the window; nothing clears it.
  void show_parcel(std::optional<std::size_t> parcel);
  // Chooses the parcel's row as a click does: parcel_chosen follows.
  void choose(std::size_t parcel);

  QLineEdit* filter_box() const { return filter_box_; }
  // The rows the filter leaves, as parcel indices of the model, top to bottom.
  std::vector<std::size_t> shown_parcels() const;

 signals:
  void parcel_chosen(std::size_t parcel);

 private:
  void row_selected();

  ParcelTableModel* model_ = nullptr;
  LotFilter* filter_ = nullptr;
  QTableView* view_ = nullptr;
  QLineEdit* filter_box_ = nullptr;
  bool quiet_ = false;  // the row is being set to what the window shows
};

}  // namespace kelvara::viewer
