#pragma once
// simaoption: the SIMA export options (renumbering, first point number, first parcel number).
// It does not block the main window; the check box takes effect at once, the numbers on OK or
// when the dialog closes.
#include <QDialog>

#include "platform/services.h"
#include "sima_export/sima_options.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kelvara {

class SimaOptionDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows and sets options, which the main window keeps. main_window is brought forward after
  // a successful OK; it is also the dialog's parent.
  SimaOptionDialog(SimaExportOptions& options, MessageBox& messages, QWidget* main_window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Escape closes through the same closing rules

 private:
  void on_check_changed(bool checked);
  void on_ok();
  void show_messages(const std::vector<std::string>& texts);

  SimaExportOptions& options_;
  MessageBox& messages_;
  QWidget* main_window_;
  QCheckBox* renumber_box_;      // Check1: 座標を圧縮する (renumber the points)
  QLineEdit* point_start_box_;   // Text1: 座標登録開始番号
  QLineEdit* parcel_start_box_;  // Text2: 画地登録開始番号
  QPushButton* ok_button_;       // Command1
};

}  // namespace kelvara
