#pragma once
// 分筆…: the division of the lot chosen on the map. The dialog reads the mode, the two points
// (typed, or clicked on the map one after the other), the area or the number of parts and the
// names; every change divides the lot again and the map shows the cut, the dialog the pieces'
// areas. 保存 writes the survey with the pieces as a new SIMA file.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "division/division.h"
#include "platform/services.h"
#include "viewer/document.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kelvara::viewer {

class MapWidget;
class ViewerWindow;
class DivisionOverlay;

// ツール > 分筆…: the dialog for the lot selected on the map or in the list (a message when
// none is); a file it saves is opened in the window when the user asks.
void start_division(ViewerWindow& window, const Services& services);

class DivisionDialog : public QDialog {
  Q_OBJECT

 public:
  // open_saved shows a saved file in the viewer (when the user asks for it).
  DivisionDialog(std::shared_ptr<const Document> doc, std::string lot, MapWidget* map,
                 const Services& services, std::function<void(const QString&)> open_saved,
                 QWidget* parent = nullptr);
  ~DivisionDialog() override;

  // The request as the controls hold it, and the division it gives.
  division::Request request() const;
  const division::Division& result() const { return result_; }
  QString summary() const;

  // A point clicked on the map: into the point box whose turn it is.
  void point_picked(const QString& name);
  void save();

 private:
  void recompute();
  void mode_changed();

  std::shared_ptr<const Document> doc_;
  std::string lot_;
  MapWidget* map_;
  Services services_;
  std::function<void(const QString&)> open_saved_;
  division::Division result_;
  bool pick_second_ = false;

  QComboBox* mode_ = nullptr;
  QLabel* first_label_ = nullptr;
  QLabel* second_label_ = nullptr;
  QLineEdit* first_ = nullptr;
  QLineEdit* second_ = nullptr;
  QRadioButton* by_area_ = nullptr;
  QRadioButton* by_parts_ = nullptr;
  QLineEdit* area_ = nullptr;
  QSpinBox* parts_ = nullptr;
  QLineEdit* names_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QComboBox* category_ = nullptr;  // the lot's 地目: the piece then has the 地積 asked
  QCheckBox* slivers_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* save_ = nullptr;
  // The pieces and the cut over the map; a child of the map, which may go first.
  QPointer<DivisionOverlay> overlay_;
};

}  // namespace kelvara::viewer
