/*
 * Lists a MapComparison in a dock. ComparisonModel reads the rows through the pointer it is given,
 * and ComparisonPanel switches a stack between the table, with its summary line, and a centred
 * message label. set_comparison resets the model, picks the page by whether there are rows, and
 * counts the rows beyond tolerance into the title. Rows chosen in the table reach the window as
 * row_chosen, through make_row_table's callback.
 */
#include "viewer/desktop/comparison_panel.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"
#include "viewer/desktop/row_table.h"
#include "viewer/qt/map_painter.h"

namespace kelvara::viewer {

class ComparisonModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // A full reset, since another comparison's rows replace the whole row set.
  void set_comparison(const MapComparison* comparison) {
    beginResetModel();
    comparison_ = comparison;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || comparison_ == nullptr ? 0
                                                      : static_cast<int>(comparison_->rows.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : kColumns;
  }
  // Columns past the fields show neighbours and then note: with eight fields, column 8 shows
  // neighbours and column 9 shows note. The tooltip repeats the display text, so a cut-off 備考 can
  // still be read.
  QVariant data(const QModelIndex& index, int role) const override {
    if (comparison_ == nullptr || !index.isValid()) return {};
    const MapComparisonRow& row = comparison_->rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
      if (column < row.fields.size()) return to_qstring(row.fields[column]);
      return to_qstring(column == row.fields.size() ? row.neighbours : row.note);
    }
    // Every cell of a row beyond tolerance takes the error colour; nothing else marks that row.
    if (role == Qt::ForegroundRole && row.beyond) return MapStyle::severity(Severity::kError);
    // Columns 1 to 4 and column 6 (the areas, area difference, largest discrepancy and tolerance)
    // are right-aligned; column 5, 精度区分, stays left.
    if (role == Qt::TextAlignmentRole && column >= 1 && column <= 6 && column != 5)
      return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeads[kColumns] = {"地番",     "測量面積", "地図面積", "面積差",
                                                 "最大較差", "精度区分", "公差",     "判定",
                                                 "隣接地",   "備考"};
    return QString::fromUtf8(kHeads[section]);
  }

 private:
  static constexpr int kColumns = 10;
  const MapComparison* comparison_ = nullptr;
};

ComparisonPanel::ComparisonPanel(QWidget* parent)
    : QDockWidget(QStringLiteral("地図との比較"), parent) {
  setObjectName(QStringLiteral("comparison"));
  model_ = new ComparisonModel(this);
  view_ = make_row_table(this, model_, [this](std::size_t row) { emit row_chosen(row); });
  QHeaderView* head = view_->horizontalHeader();
  head->setStretchLastSection(true);
  // Columns 0 to 7 get fixed widths, with 地番 wider; the last section stretches.
  for (int c = 0; c < 8; ++c) view_->setColumnWidth(c, c == 0 ? 110 : 84);
  view_->setColumnWidth(8, 120);  // 隣接地; 備考, a sentence when there is one, takes the rest

  summary_ = new QLabel(this);
  auto* table = new QWidget(this);
  auto* layout = new QVBoxLayout(table);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(summary_);
  layout->addWidget(view_);
  empty_ = new QLabel(this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->setTextFormat(Qt::PlainText);
  empty_->setStyleSheet(QStringLiteral("color:#555"));
  auto* stack = new QStackedWidget(this);
  stack->addWidget(table);
  stack->addWidget(empty_);
  setWidget(stack);
  // Starts on the message page with an empty message, since no comparison is given yet.
  set_comparison(nullptr, QString());
}

// A comparison's own message, when it is not empty, replaces the given one, and it shows only when
// there are no rows. For example, 3 rows with 1 beyond show the table, the summary and the title
// 地図との比較（超過 1）.
void ComparisonPanel::set_comparison(const MapComparison* comparison, const QString& message) {
  model_->set_comparison(comparison);
  auto* stack = static_cast<QStackedWidget*>(widget());
  QString text = message;
  QString summary;
  int rows = 0;
  int beyond = 0;
  if (comparison != nullptr) {
    if (!comparison->message.empty()) text = to_qstring(comparison->message);
    summary = to_qstring(comparison->summary);
    rows = static_cast<int>(comparison->rows.size());
    for (const MapComparisonRow& row : comparison->rows) beyond += row.beyond ? 1 : 0;
  }
  empty_->setText(rows > 0 ? QString() : text);
  stack->setCurrentIndex(rows > 0 ? 0 : 1);
  summary_->setText(rows > 0 ? summary : QString());
  setWindowTitle(beyond > 0 ? QStringLiteral("地図との比較（超過 %1）").arg(beyond)
                            : QStringLiteral("地図との比較"));
}

// Asks with an invalid parent, so the count is the comparison's rows, or 0 when there is no
// comparison.
int ComparisonPanel::rows() const { return model_->rowCount({}); }

void ComparisonPanel::choose(int row) {
  view_->setCurrentIndex(model_->index(row, 0));
  view_->scrollTo(view_->currentIndex());
}

QString ComparisonPanel::message() const {
  return static_cast<QStackedWidget*>(widget())->currentIndex() == 1 ? empty_->text() : QString();
}

}  // namespace kelvara::viewer
