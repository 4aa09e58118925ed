/*
 * Lists a DrawingModel's parcels through three layers. ParcelTableModel gives each parcel one row
 * of three columns; LotFilter sits between it and the QTableView and keeps rows by the typed name;
 * ParcelListPanel joins them to the filter box. Rows of the source model are parcel indices, and
 * every view row is mapped back through the filter before being reported. A selection change
 * becomes parcel_chosen, except while show_parcel sets the row itself with quiet_ raised.
 */
#include "viewer/desktop/parcel_list_panel.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/parcel_list.h"
#include "platform/qt/qt_text.h"

namespace kelvara::viewer {

class ParcelTableModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // The reset makes the filter and the view drop their rows before the pointer changes.
  void set_model(const DrawingModel* model) {
    beginResetModel();
    model_ = model;
    endResetModel();
  }
  const DrawingModel* model() const { return model_; }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || model_ == nullptr ? 0 : static_cast<int>(model_->parcels.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (model_ == nullptr || !index.isValid()) return {};
    const ParcelShape& p = model_->parcels[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
      switch (index.column()) {
        case 0:
          return QString::fromStdString(p.label);
        case 1:
          return QString::fromStdString(p.area_text);
        default:
          // The third column is the number of vertices in the parcel's ring.
          return static_cast<int>(p.ring.size());
      }
    }
    // Area and vertex count are right-aligned; the label stays left-aligned.
    if (role == Qt::TextAlignmentRole && index.column() > 0) {
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Rows that cannot be drawn show in red, with a tooltip pointing to the findings list.
    if (role == Qt::ForegroundRole && !p.drawable) return QColor(200, 30, 30);
    if (role == Qt::ToolTipRole && !p.drawable)
      return QStringLiteral("描けない画地です（注意の一覧を参照）");
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
      case 0:
        return QStringLiteral("地番");
      case 1:
        return QStringLiteral("面積 (m²)");
      default:
        return QStringLiteral("点数");
    }
  }

 private:
  const DrawingModel* model_ = nullptr;
};

// Keeps the rows whose lot label holds the typed name in its stored form.
class LotFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void set_typed(const QString& typed) {
    // The typed text goes through core's lot_name_key before matching. An empty key lets every row
    // through, and invalidateRowsFilter makes the filter run again.
    key_ = to_qstring(lot_name_key(to_utf8(typed)));
    invalidateRowsFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (key_.isEmpty()) return true;
    const auto* source = static_cast<const ParcelTableModel*>(sourceModel());
    if (parent.isValid() || source->model() == nullptr) return false;
    const ParcelShape& p = source->model()->parcels[static_cast<std::size_t>(row)];
    // A case-insensitive substring match against the label as stored.
    return QString::fromStdString(p.label).contains(key_, Qt::CaseInsensitive);
  }

 private:
  QString key_;
};

ParcelListPanel::ParcelListPanel(QWidget* parent) : QWidget(parent) {
  model_ = new ParcelTableModel(this);
  filter_ = new LotFilter(this);
  filter_->setSourceModel(model_);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("parcel_list"));
  view_->setModel(filter_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  // One fixed row height saves the view from measuring each row.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() +
                                                 6);  // uniform rows: quick for 32,000 parcels
  view_->horizontalHeader()->setStretchLastSection(false);
  view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  view_->setColumnWidth(1, 120);
  view_->setColumnWidth(2, 44);
  view_->setAlternatingRowColors(true);
  filter_box_ = new QLineEdit(this);
  filter_box_->setObjectName(QStringLiteral("lot_filter"));
  filter_box_->setPlaceholderText(QStringLiteral("地番で絞り込み"));
  filter_box_->setClearButtonEnabled(true);
  // The filter runs again on every keystroke, including a clear.
  connect(filter_box_, &QLineEdit::textChanged, filter_, &LotFilter::set_typed);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ParcelListPanel::row_selected);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(filter_box_);
  layout->addWidget(view_);
}

void ParcelListPanel::set_model(const DrawingModel* model) { model_->set_model(model); }

void ParcelListPanel::show_parcel(std::optional<std::size_t> parcel) {
  // quiet_ is needed because setCurrentIndex emits selectionChanged straight away, and
  // row_selected would otherwise report the window's own choice back to it.
  quiet_ = true;
  if (parcel) {
    const QModelIndex row = filter_->mapFromSource(model_->index(static_cast<int>(*parcel), 0));
    view_->setCurrentIndex(row);
    view_->scrollTo(row);
  } else {
    view_->clearSelection();
  }
  quiet_ = false;
}

void ParcelListPanel::choose(std::size_t parcel) {
  // quiet_ is not raised here, so the selection change reaches row_selected and parcel_chosen is
  // emitted.
  view_->setCurrentIndex(filter_->mapFromSource(model_->index(static_cast<int>(parcel), 0)));
}

std::vector<std::size_t> ParcelListPanel::shown_parcels() const {
  std::vector<std::size_t> parcels;
  // Walks the filter's rows in view order and maps each back to its parcel index.
  for (int r = 0; r < filter_->rowCount(); ++r) {
    parcels.push_back(static_cast<std::size_t>(filter_->mapToSource(filter_->index(r, 0)).row()));
  }
  return parcels;
}

void ParcelListPanel::row_selected() {
  const QModelIndexList rows = view_->selectionModel()->selectedRows();
  if (quiet_ || rows.isEmpty()) return;
  // Selection is single, so the first selected row is the only one.
  emit parcel_chosen(static_cast<std::size_t>(filter_->mapToSource(rows.first()).row()));
}

}  // namespace kelvara::viewer
