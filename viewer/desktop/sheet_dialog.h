#pragma once
// The print settings of the plot: paper, orientation, scale and title; then a preview, the
// printer or a PDF file.
#include <QDialog>

#include "viewer/qt/print_sheet.h"

class QComboBox;
class QLineEdit;

namespace kelvara::viewer {

class SheetDialog : public QDialog {
  Q_OBJECT

 public:
  enum Choice { kCancelled = 0, kPreview, kPrint, kPdf };

  SheetDialog(const SheetOptions& start, QWidget* parent = nullptr);

  // The options as set; the caller adds the date, the centre and the map options.
  SheetOptions options() const;
  Choice choice() const { return choice_; }

 private:
  QComboBox* paper_ = nullptr;
  QComboBox* orientation_ = nullptr;
  QComboBox* scale_ = nullptr;
  QLineEdit* title_ = nullptr;
  SheetOptions start_;
  Choice choice_ = kCancelled;
};

}  // namespace kelvara::viewer
