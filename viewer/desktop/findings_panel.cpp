/*
 * Lists a ViewerChecks' findings in a dock, with one table row for each finding. FindingsModel
 * reads the findings through a pointer it does not own, which set_checks sets. The panel switches
 * between the table and a message label depending on whether there is any finding. A chosen row
 * becomes finding_chosen with the same index.
 */
#include "viewer/desktop/findings_panel.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>

#include "platform/qt/qt_text.h"
#include "viewer/desktop/row_table.h"
#include "viewer/qt/map_painter.h"

namespace kelvara::viewer {

class FindingsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // The reset around the pointer swap makes attached views drop every old row before the new list
  // is read.
  void set_checks(const ViewerChecks* checked) {
    beginResetModel();
    checked_ = checked;
    endResetModel();
  }
  // A flat table: only the root has rows, and it has none while no checks are set.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || checked_ == nullptr ? 0
                                                   : static_cast<int>(checked_->findings.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : kColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (checked_ == nullptr || !index.isValid()) return {};
    const ViewerFinding& f = checked_->findings[static_cast<std::size_t>(index.row())];
    // The tooltip repeats the cell text, so long descriptions can be read on hover. The place
    // column shows a dash for a finding without a location.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
      switch (index.column()) {
        case 0:
          return severity_mark(f.severity) + to_qstring(f.severity_text);
        case 1:
          return to_qstring(f.kind_text);
        case 2:
          return to_qstring(f.lots);
        case 3:
          return to_qstring(f.text);
        default:
          return f.at ? to_qstring(f.place_text) : QStringLiteral("—");
      }
    }
    // Only the severity column is coloured.
    if (role == Qt::ForegroundRole && index.column() == 0) return MapStyle::severity(f.severity);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeads[kColumns] = {"重要度", "種別", "地番", "内容", "位置"};
    return QString::fromUtf8(kHeads[section]);
  }

 private:
  static constexpr int kColumns = 5;
  const ViewerChecks* checked_ = nullptr;
};

FindingsPanel::FindingsPanel(QWidget* parent) : QDockWidget(QStringLiteral("検査"), parent) {
  setObjectName(QStringLiteral("findings"));
  model_ = new FindingsModel(this);
  // Rows map one to one onto findings, so the row index is emitted as the finding index.
  view_ = make_row_table(this, model_, [this](std::size_t row) { emit finding_chosen(row); });
  QHeaderView* head = view_->horizontalHeader();
  head->setSectionResizeMode(3, QHeaderView::Stretch);
  view_->setColumnWidth(0, 64);
  view_->setColumnWidth(1, 110);
  view_->setColumnWidth(2, 130);
  view_->setColumnWidth(4, 220);

  empty_ = new QLabel(this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("color:#555"));
  auto* stack = new QStackedWidget(this);
  stack->addWidget(view_);
  stack->addWidget(empty_);
  setWidget(stack);
}

// With no findings the label replaces the table, saying either that the checks are still running
// or that they found nothing. The title carries the count only when there are findings.
void FindingsPanel::set_checks(const ViewerChecks* checked, bool running) {
  model_->set_checks(checked);
  auto* stack = static_cast<QStackedWidget*>(widget());
  const bool any = checked != nullptr && !checked->findings.empty();
  stack->setCurrentWidget(any ? static_cast<QWidget*>(view_) : empty_);
  empty_->setText(running ? QStringLiteral("境界を検査しています…")
                          : QStringLiteral("検査で問題は見つかりませんでした。"));
  setWindowTitle(any ? QStringLiteral("検査（%1）").arg(checked->findings.size())
                     : QStringLiteral("検査"));
}

int FindingsPanel::rows() const { return model_->rowCount({}); }

void FindingsPanel::choose(int row) {
  view_->setCurrentIndex(model_->index(row, 0));
  view_->scrollTo(view_->currentIndex());
}

}  // namespace kelvara::viewer
