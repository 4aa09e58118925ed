#pragma once
// The drawing dialog (地積測量図): the facts the survey does not hold, read from and saved to the
// information file beside the survey; the scale, the orientation and the draft mark; a preview
// of the sheet that follows every change, with what is still missing listed under it; and the
// buttons that save the information, write the PDF or the TIFF and print. Each button's handler
// reads the controls (request()) and calls one function of drawing_outputs.h.
#include <QDialog>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/survey_store.h"
#include "drawing/desktop/drawing_outputs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace kelvara::drawing {

class SheetPreview;

class DrawingDialog : public QDialog {
  Q_OBJECT

 public:
  // fonts are those the files are written with (the system's, or a test's).
  DrawingDialog(DrawingSubject subject, const Services& services, std::unique_ptr<FontFinder> fonts,
                QWidget* parent = nullptr);
  ~DrawingDialog() override;

  // What the controls say now: the information (the entries of lots not drawn here kept as the
  // file had them) and the layout's options.
  DrawingRequest request() const;
  // The sheets as the preview shows them now (laid out again after every change).
  const Layout& layout() const { return layout_; }
  const StartingInfo& info_file() const { return info_file_; }
  // Lays the sheets out at once (a change does it when the event loop next runs).
  void refresh();

 private:
  void build(const DrawingInfo& info);
  void changed();  // any control: the preview follows
  void show_page(int index);

  DrawingSubject subject_;
  Services services_;
  std::unique_ptr<FontFinder> fonts_;
  StartingInfo info_file_;
  Layout layout_;

  QLineEdit* district_ = nullptr;
  QComboBox* zone_ = nullptr;
  QLineEdit* surveyed_ = nullptr;
  QLabel* surveyed_era_ = nullptr;
  QLineEdit* drawn_ = nullptr;
  QLabel* drawn_era_ = nullptr;
  QLineEdit* applicant_ = nullptr;
  QLineEdit* author_ = nullptr;
  // Each drawn lot's land category and each corner's kind of mark: the key and its box.
  std::vector<std::pair<std::string, QComboBox*>> categories_;
  std::vector<std::pair<std::string, QComboBox*>> markers_;
  QTableWidget* control_points_ = nullptr;
  QComboBox* scale_ = nullptr;
  QComboBox* orientation_ = nullptr;
  QCheckBox* draft_ = nullptr;
  SheetPreview* preview_ = nullptr;
  QLabel* page_label_ = nullptr;
  QPushButton* previous_page_ = nullptr;
  QPushButton* next_page_ = nullptr;
  QLabel* scale_label_ = nullptr;
  QLabel* missing_ = nullptr;
  QTimer* pending_ = nullptr;
};

// A date typed as 2026-11-20, 2026/11/20 or 2026.11.20 (full-width digits too); nothing for
// anything else or a day the calendar does not have.
std::optional<Date> parse_date_text(const std::string& text);

// 出力 > 地積測量図… of the main window and the viewer: the lots (as the list shows their names)
// of the survey loaded from survey_path, in the dialog, modal. A message when no lot is given.
void open_drawing_dialog(const SurveyStore& store, const std::string& survey_path,
                         const std::vector<std::string>& lots, const Services& services,
                         QWidget* parent);

}  // namespace kelvara::drawing
