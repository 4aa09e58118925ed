#pragma once
// The main window xy12: the load command, the parcel list with its selection, the settings
// that the outputs read, the selection tools and one button per output.
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/gates.h"
#include "platform/qt/twips.h"
#include "ui/window_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QPushButton;

namespace kelvara {

class ParcelListModel;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The window reads and writes the data set, reaches the desktop only through services
  // (tests hand scripted ones) and gives printer to the printed reports.
  MainWindow(SurveyStore& store, Services services, PrinterSurface& printer,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  WindowContext& context() { return *ctx_; }

  // Loads the file at path as the file button does once a file is chosen (also for a file
  // given on the command line, as a file manager starts the program).
  void load_path(const std::string& path);

  // The controls' places in pixels, from the twips of the form.
  static int px(int twips) { return twips_to_pixels(twips); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build_controls();
  void connect_controls();
  // The menus: every button's command with a mnemonic, shortcuts for the frequent ones, and
  // what the form has no button for (the precision text, the tab-separated copy).
  void build_menus();
  // Places the controls on a client area larger than the design: the list grows, the
  // controls right of it move with its right edge, the path box widens.
  void lay_out(const QSize& client);
  // The title, the path box's tooltip and the status line for what is loaded now, with the
  // selection's count and area.
  void show_loaded_file();
  // Marks the parcels that lost a boundary point at the load; how many there are.
  int mark_incomplete_parcels();

  ListSelection list_selection() const;
  MainSettings settings() const;
  // Shows the gate's message and returns false when the output may not run.
  bool pass_gate(Gate gate);
  // Before an output of the selected parcels (or of every parcel): when it takes a parcel that
  // lost a boundary point at the load, asks whether to go on with that area; false for no.
  bool accept_incomplete(bool every_parcel);

  void load_file();                   // Command8
  void select_all(bool select);       // Command1, Command2
  void copy_to_clipboard(bool tabs);  // Command10 and its tab-separated form
  std::int32_t select_name();         // select_by_name with the name box's text; rows matched
  void name_entered();                // Enter in the name box
  void select_pressed();              // Command3
  bool key_preview(QWidget* target, QKeyEvent* key);

  SurveyStore& store_;
  Services services_;
  std::unique_ptr<WindowContext> ctx_;

  QLabel* file_label_ = nullptr;          // Label1: the file chosen or dropped last
  QLineEdit* range_box_ = nullptr;        // Text1: the extraction range in metres
  QCheckBox* name_order_box_ = nullptr;   // Check1: 名称順並替
  QCheckBox* regno_order_box_ = nullptr;  // Check2: 登録番号順
  QCheckBox* exclude_box_ = nullptr;  // Check3: 画地に使われている座標は抽出しない
  QListView* parcel_list_ = nullptr;  // List1
  ParcelListModel* list_rows_ = nullptr;  // the rows List1 shows
  QLineEdit* name_box_ = nullptr;         // Text2: 直接入力, also the area list's title
  QPushButton* select_button_ = nullptr;  // Command3: 選択
  QWidget* client_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* status_ = nullptr;
  // Each control's place in the design (pixels) and how it follows a larger client area.
  enum class Follow { kStay, kMoveRight, kWiden, kGrow };
  std::vector<std::tuple<QWidget*, QRect, Follow>> design_;
  // The captions beside the check boxes, each toggling its box when clicked.
  std::vector<std::pair<QLabel*, QCheckBox*>> captions_;
  bool fitted_to_screen_ = false;
  int incomplete_parcels_ = 0;        // parcels of the loaded file that lost a boundary point
  std::vector<int> incomplete_rows_;  // their rows in the list

  // The control that receives the focus with the next key press anywhere in the window; the
  // key itself is then consumed.
  QPointer<QWidget> pending_focus_;
  // Set once the name box has been typed in: from then on Enter in a control that is not a
  // button activates the select button, as a default button would.
  bool select_is_default_ = false;
};

}  // namespace kelvara
