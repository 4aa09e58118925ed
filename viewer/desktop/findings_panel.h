#pragma once
// The panel of the geometry checks' findings: one row a finding (severity, kind, lots, what was
// found, where), coloured by severity. Choosing a row asks the window to show the finding on
// the map.
#include <QDockWidget>
#include <cstddef>

#include "viewer/findings.h"

class QLabel;
class QTableView;

namespace kelvara::viewer {

class FindingsModel;

class FindingsPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit FindingsPanel(QWidget* parent = nullptr);

  // The findings to list (must outlive the panel's use of them); nullptr empties the list.
  // running: the checks are still at work.
  void set_checks(const ViewerChecks* checked, bool running);

  int rows() const;
  // Chooses the row as a click does.
  void choose(int row);

 signals:
  void finding_chosen(std::size_t finding);

 private:
  FindingsModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QLabel* empty_ = nullptr;
};

}  // namespace kelvara::viewer
