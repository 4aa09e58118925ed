#pragma once
// The dialog's preview: one sheet of the drawing on white paper, fitted into the widget, as the
// printer and the files draw it.
#include <QWidget>
#include <vector>

#include "drawing/sheet.h"

namespace kelvara::drawing {

class SheetPreview : public QWidget {
  Q_OBJECT

 public:
  explicit SheetPreview(QWidget* parent = nullptr);

  // The sheets of the set; the sheet shown stays where it was when the set still has it.
  void set_sheets(std::vector<Sheet> sheets);
  void show_sheet(int index);  // clamped to the set
  const std::vector<Sheet>& sheets() const { return sheets_; }
  int shown() const { return shown_; }

  QSize sizeHint() const override { return {640, 460}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Sheet> sheets_;
  int shown_ = 0;
};

}  // namespace kelvara::drawing
