#pragma once
// 帳票配置 (HYOU): the report settings of the precision management table: fiscal year,
// municipality, district, outer-boundary area, date of making, writer, checker, and whether
// roads and waters are summed together. It is loaded once, on its first show, and only hidden
// afterwards, so every entry stays as the user left it for the next table.
#include <QDialog>
#include <functional>

#include "platform/services.h"
#include "precision/precision_settings.h"
#include "ui/window_context.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kelvara {

class ReportSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Loads the dialog: its lists from today's date, the outer area from the file's total area.
  // Given a settings store, the boxes a surveyor types once (municipality, district, writer,
  // checker) and the merge choices start as the last OK left them, also in an earlier
  // session, and each OK remembers them.
  // OK refuses entries the table must not print (check_precision_settings) with a message
  // through messages, when given.
  ReportSettingsDialog(const Date& today, double total_area, QWidget* parent = nullptr,
                       SettingsStore* remembered = nullptr, MessageBox* messages = nullptr);

  // Whether the dialog was last left by Cancel, Escape or its window frame.
  bool settings_cancelled() const { return cancelled_; }

  // The outer area box follows the loaded file: another file (or the same file with another
  // total area) puts its total area there; for the same file the box keeps what was typed.
  // The district box keeps what was typed (in this session or, remembered, in an earlier one)
  // only for the survey it was typed for: another survey's table must not print it.
  void follow_file(const std::string& file, double total_area);

  // The boxes' texts and the merge choices as they stand.
  PrecisionSettings settings() const;

  // Closing the window frame and Escape count as Cancel.
  void reject() override;

 private:
  void ok();
  void cancel();

  QComboBox* year_ = nullptr;             // Combo2
  QComboBox* city_ = nullptr;             // Combo1
  QLineEdit* district_ = nullptr;         // Text1
  QComboBox* date_ = nullptr;             // Combo3
  QComboBox* writer_ = nullptr;           // Combo4
  QComboBox* checker_ = nullptr;          // Combo5
  QLineEdit* outer_ = nullptr;            // Text2
  QRadioButton* merge_roads_ = nullptr;   // Option2
  QRadioButton* merge_rivers_ = nullptr;  // Option4
  QPushButton* ok_ = nullptr;             // Command1
  QPushButton* cancel_ = nullptr;         // Command2
  SettingsStore* remembered_ = nullptr;
  MessageBox* messages_ = nullptr;
  bool cancelled_ = false;
  // The file and total area whose total the outer area box was last given.
  std::string outer_file_;
  double outer_total_ = 0;
  std::string district_for_;  // the survey the district box's text was typed for
};

// Command11 after its gate: shows the window's HYOU (ctx.dialogs.report_settings) modally,
// loading it on the first call; when it was left with OK, ctx.precision_settings reads the
// hidden dialog and open_print runs (the desktop program passes the modal print dialog). A
// cancelled dialog opens nothing.
void run_precision_table(WindowContext& ctx, const std::function<void(WindowContext&)>& open_print);

}  // namespace kelvara
