#pragma once
// The tab 「地図との比較」: the survey laid over the registry map, a row a survey parcel (地番,
// 測量面積, 地図面積, 面積差, 最大較差, 精度区分, 公差, 判定, 隣接地, 備考), rows beyond the
// tolerance in red. Choosing a row asks the window to show it on the map. Where there is nothing to
// list (no map, no survey, a map that shares no ground with the survey) the comparison's message is
// shown instead of an empty table.
#include <QDockWidget>
#include <cstddef>

#include "viewer/map_layer.h"

class QLabel;
class QTableView;

namespace kelvara::viewer {

class ComparisonModel;

class ComparisonPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit ComparisonPanel(QWidget* parent = nullptr);

  // The comparison to list (must outlive the panel's use of it); nullptr shows `message`.
  void set_comparison(const MapComparison* comparison, const QString& message);

  int rows() const;
  // Chooses the row as a click does.
  void choose(int row);
  // The text shown instead of the table, empty while the table shows.
  QString message() const;

 signals:
  void row_chosen(std::size_t row);

 private:
  ComparisonModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* empty_ = nullptr;
};

}  // namespace kelvara::viewer
