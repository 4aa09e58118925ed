#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <map>
#include <tuple>

#include "core/messages.h"
#include "core/numeric.h"
#include "core/parcel_list.h"
#include "core/sima_reader.h"
#include "kelvara_version.h"
#include "platform/file_io.h"
#include "platform/qt/qt_text.h"
#include "reports/area_list_file.h"
#include "reports/clipboard_copy.h"
#include "ui/parcel_list_model.h"
#include "ui/placement.h"
#include "ui/window_actions.h"

namespace kelvara {
namespace {

// A button whose caption wraps onto a second line when the button is too narrow for it and
// tall enough for two lines ("ＳＩＭＡテキスト作成" on two lines).
class CaptionButton : public QPushButton {
 public:
  CaptionButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setAutoDefault(true);  // Enter on a focused button presses it
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect inner = rect().adjusted(3, 2, -3, -2);
    int flags = Qt::AlignCenter;
    if (inner.height() >= 2 * fontMetrics().lineSpacing()) flags |= Qt::TextWordWrap;
    style()->drawItemText(&painter, inner, flags, palette(), isEnabled(), text(),
                          QPalette::ButtonText);
  }
};

// Places a control by its twips (left, top, width, height) on the client area.
void place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(MainWindow::px(left), MainWindow::px(top), MainWindow::px(width),
                 MainWindow::px(height));
}

// The client area in twips.
constexpr int kClientWidth = 7140;
constexpr int kClientHeight = 8265;
// Controls from this left edge on stand right of the list and move with its right edge.
constexpr int kRightColumn = 4560;

const QString kTitle = QStringLiteral("Kelvara v" KELVARA_VERSION);

// The frame a window manager adds around a window, when it has not said yet: borders and a
// title bar.
constexpr QSize kAssumedFrame(8, 36);

bool is_enter(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

MainWindow::MainWindow(SurveyStore& store, Services services, PrinterSurface& printer,
                       QWidget* parent)
    : QMainWindow(parent), store_(store), services_(std::move(services)) {
  setObjectName(QStringLiteral("xy12"));
  setWindowTitle(kTitle);
  build_controls();
  build_menus();
  // The window opens at the size of its design and may be made larger (the list grows) or
  // smaller than the screen allows for the design (the controls are then scrolled to).
  resize(px(kClientWidth),
         px(kClientHeight) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

  // The readers look at the controls when an output calls them, never at a copy.
  ctx_.reset(new WindowContext{store_,
                               services_,
                               printer,
                               this,
                               [this] { return list_selection(); },
                               [this] { return settings(); },
                               [this](bool enabled) { parcel_list_->setEnabled(enabled); },
                               {}});

  connect_controls();
  // Start-up: name order (which clears registration-number order) and the exclusion of
  // parcel vertices from the range outputs.
  name_order_box_->setChecked(true);
  exclude_box_->setChecked(true);
}

MainWindow::~MainWindow() = default;

void MainWindow::build_controls() {
  // The window's captions in the proportional Japanese face of the desktop, 9 points.
  setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("client_scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  setCentralWidget(scroll_);
  auto* client = new QWidget;
  client->setObjectName(QStringLiteral("client"));
  client->setMinimumSize(px(kClientWidth), px(kClientHeight));
  scroll_->setWidget(client);
  client_ = client;

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  statusBar()->addWidget(status_);
  statusBar()->setSizeGripEnabled(true);

  const auto button = [client](const char* name, const QString& caption, int l, int t, int w,
                               int h) {
    auto* b = new CaptionButton(caption, client);
    b->setObjectName(QString::fromLatin1(name));
    place(b, l, t, w, h);
    return static_cast<QPushButton*>(b);
  };
  const auto label = [client](const char* name, const QString& caption, int l, int t, int w,
                              int h) {
    auto* lb = new QLabel(caption, client);
    lb->setObjectName(QString::fromLatin1(name));
    place(lb, l, t, w, h);
    return lb;
  };
  const auto check = [client](const char* name, int l, int t, int w, int h) {
    auto* c = new QCheckBox(client);
    c->setObjectName(QString::fromLatin1(name));
    place(c, l, t, w, h);
    return c;
  };

  button("Command8", QStringLiteral("ファイルロード"), 120, 120, 1335, 375);
  file_label_ = label("Label1", QString(), 1560, 120, 5535, 375);
  file_label_->setTextFormat(Qt::PlainText);  // a path is shown as it is, never as markup
  file_label_->setAutoFillBackground(true);
  QPalette white = file_label_->palette();
  white.setColor(QPalette::Window, Qt::white);
  file_label_->setPalette(white);
  file_label_->setFrameStyle(QFrame::Box | QFrame::Plain);
  file_label_->setAcceptDrops(true);

  label("Label3", QStringLiteral("　座標抽出範囲"), 120, 600, 1695, 255);
  range_box_ = new QLineEdit(QStringLiteral("50"), client);
  range_box_->setObjectName(QStringLiteral("Text1"));
  range_box_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  range_box_->setMaxLength(4);
  range_box_->setAcceptDrops(false);
  place(range_box_, 1680, 600, 495, 270);
  // 0 searches nothing: the SIMA text and the plot hold the parcels' own points, the
  // coordinates-in-range report prints nothing (and says so).
  label("Label2", QStringLiteral("m （０は画地の点だけ）"), 2280, 620, 2415, 255);
  range_box_->setToolTip(QStringLiteral(
      "選択した画地の点からこの距離（m）より近い座標を、範囲内座標・ＳＩＭＡテキスト・"
      "プロットに含めます。\n0 のとき、ＳＩＭＡテキストとプロットは画地の点だけを出力し、"
      "範囲内座標は印刷しません。"));

  // The check boxes have no caption of their own; their captions are the labels beside them.
  name_order_box_ = check("Check1", 4920, 600, 255, 255);
  captions_.emplace_back(label("Label7", QStringLiteral("名称順並替"), 5220, 620, 1800, 255),
                         name_order_box_);
  regno_order_box_ = check("Check2", 4920, 960, 255, 255);
  captions_.emplace_back(label("Label8", QStringLiteral("登録番号順"), 5220, 980, 1800, 255),
                         regno_order_box_);
  exclude_box_ = check("Check3", 240, 960, 255, 255);
  captions_.emplace_back(
      label("Label9", QStringLiteral("画地に使われている座標は抽出しない"), 540, 980, 4200, 255),
      exclude_box_);

  parcel_list_ = new QListView(client);
  parcel_list_->setObjectName(QStringLiteral("List1"));
  list_rows_ = new ParcelListModel(parcel_list_);
  parcel_list_->setModel(list_rows_);
  parcel_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  parcel_list_->setUniformItemSizes(true);
  parcel_list_->viewport()->setAcceptDrops(true);  // a survey file dropped here is loaded
  // The selected rows are what the outputs take: they stay plain to see while a button has the
  // focus, in a paler colour than while the list has the focus, so the selection also shows
  // where the focus is. The rule is a style sheet, not the palette: the Windows style draws a
  // list's selection from the system's theme and ignores the palette, and that theme's selection
  // without the focus is near white on white.
  parcel_list_->setStyleSheet(
      QStringLiteral("QListView::item:selected:active { background: palette(highlight);"
                     " color: palette(highlighted-text); }"
                     "QListView::item:selected:!active { background: #B4CDEB; color: black; }"));
  parcel_list_->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
  place(parcel_list_, 120, 1320, 4335, 6720);

  auto* image1 = new QFrame(client);
  image1->setObjectName(QStringLiteral("Image1"));
  image1->setFrameStyle(QFrame::Box | QFrame::Plain);
  place(image1, 4560, 1320, 2535, 4935);

  label("Label4", QStringLiteral("選択した地番が対象"), 4680, 1440, 2775, 375);
  button("Command5", QStringLiteral("面積計算書 印刷"), 4680, 1800, 2295, 375);
  button("Command7", QStringLiteral("範囲内座標 印刷"), 4680, 2400, 2292, 372);
  button("Command6", QStringLiteral("ＳＩＭＡテキスト作成"), 4680, 3000, 1215, 615);
  button("Command13", QStringLiteral("条件"), 6240, 3000, 735, 615);
  button("Command12", QStringLiteral("プロット"), 4680, 3840, 2295, 375);
  button("Command10", QStringLiteral("クリップボードにコピー"), 4680, 4440, 2295, 375);
  label("Label6", QStringLiteral("直接入力"), 4800, 4920, 1095, 255);
  name_box_ = new QLineEdit(client);
  name_box_->setObjectName(QStringLiteral("Text2"));
  // The box serves two commands, which nothing else on the form tells.
  name_box_->setPlaceholderText(QStringLiteral("地番／表題"));
  name_box_->setToolTip(
      QStringLiteral("地番を入力して Enter（または「選択」）でその画地を選択します。\n"
                     "面積一覧印刷では、この欄の文字が一覧の表題になります。"));
  name_box_->setMaxLength(20);
  name_box_->setAcceptDrops(false);
  place(name_box_, 4680, 5160, 1575, 360);
  select_button_ = button("Command3", QStringLiteral("選択"), 6360, 4920, 615, 615);
  button("Command1", QStringLiteral("全選択"), 4680, 5640, 1095, 495);
  button("Command2", QStringLiteral("全解除"), 5880, 5640, 1095, 495);
  button("Command4", QStringLiteral("面積一覧印刷"), 4560, 6360, 2415, 375);
  button("Command9", QStringLiteral("面積一覧ファイル作成"), 4560, 6840, 2415, 375);
  button("Command11", QStringLiteral("精度管理表出力"), 4560, 7320, 2415, 375);
  button("Command14", QStringLiteral("精度管理テキスト作成"), 4560, 7800, 2415, 375)->hide();
  image1->lower();

  // How each control follows a client area larger than the design.
  for (QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    Follow follow = Follow::kStay;
    if (w == parcel_list_) {
      follow = Follow::kGrow;
    } else if (w == file_label_) {
      follow = Follow::kWiden;
    } else if (w->x() >= px(kRightColumn)) {
      follow = Follow::kMoveRight;
    }
    design_.emplace_back(w, w->geometry(), follow);
  }
  client->installEventFilter(this);

  // Every key pressed in the window passes through the window first (pending_focus, Enter).
  for (QWidget* w : client->findChildren<QWidget*>()) w->installEventFilter(this);
}

void MainWindow::lay_out(const QSize& client) {
  const int dx = std::max(0, client.width() - px(kClientWidth));
  const int dy = std::max(0, client.height() - px(kClientHeight));
  for (const auto& [w, rect, follow] : design_) {
    switch (follow) {
      case Follow::kStay:
        w->setGeometry(rect);
        break;
      case Follow::kMoveRight:
        w->setGeometry(rect.translated(dx, 0));
        break;
      case Follow::kWiden:
        w->setGeometry(rect.adjusted(0, 0, dx, 0));
        break;
      case Follow::kGrow:
        w->setGeometry(rect.adjusted(0, 0, dx, dy));
        break;
    }
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (fitted_to_screen_) return;
  fitted_to_screen_ = true;
  // A screen too small for the design (1366 x 768 at 150 %) gets a window that fits it; the
  // controls are then reached by scrolling.
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  // The window manager may frame the window only after it is shown: until then a frame of a
  // title bar and thin borders is assumed, so that the status line stays on the screen.
  const QSize frame_extra = (frameGeometry().size() - size()).expandedTo(kAssumedFrame);
  const int scroll_bar = std::max(style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                                  scroll_->verticalScrollBar()->sizeHint().width());
  const QSize fit = opening_size(size(), available.size() - frame_extra, scroll_bar);
  if (fit != size()) {
    resize(fit);
    move(available.topLeft());
  }
  // The scroll bars take their room once the window is laid out: a client area still narrower
  // than the design beside the vertical bar is widened by what is missing, within the screen.
  QTimer::singleShot(100, this, [this, available] {
    const QScrollBar* across = scroll_->horizontalScrollBar();
    if (!across->isVisible() || across->maximum() <= 0) return;
    resize(std::min(width() + across->maximum(), available.width() - kAssumedFrame.width()),
           height());
  });
}

void MainWindow::show_loaded_file() {
  const bool loaded = store_.max_point_no > 0 && !store_.loaded_file.empty();
  const QString path = to_qstring(store_.loaded_file);
  setWindowTitle(loaded ? QFileInfo(path).fileName() + QStringLiteral(" - Kelvara") : kTitle);
  if (!loaded) {
    status_->clear();
    return;
  }
  const auto area = [this](double value) {
    return to_qstring(fmt_fixed(value, 0, store_.area_digits)).trimmed();
  };
  QString text = QStringLiteral("画地 %1 筆　合計面積 %2 ㎡")
                     .arg(store_.parcel_count)
                     .arg(area(store_.total_area));
  const std::vector<std::int32_t> rows = list_selection().selected_parcel_rows();
  if (!rows.empty()) {
    double selected = 0;
    for (const std::int32_t r : rows)
      selected += store_.parcel_area[SurveyStore::idx(parcel_of_row(store_, r))];
    text += QStringLiteral("　／　選択 %1 筆 %2 ㎡").arg(rows.size()).arg(area(selected));
  }
  if (incomplete_parcels_ > 0) {
    text += QStringLiteral("　／　境界点の欠けた画地 %1 筆（一覧の＊）").arg(incomplete_parcels_);
  }
  status_->setText(text);
}

int MainWindow::mark_incomplete_parcels() {
  // A boundary record whose point has no coordinates is left out at the load; the parcel's
  // area is then that of its remaining points. The load says so once; the list keeps saying it.
  std::map<int, std::vector<std::string>> missing;  // row -> point numbers as read
  const std::vector<std::int32_t> positions = display_positions(store_);
  for (const SkippedVertex& skipped : store_.skipped_vertices) {
    if (skipped.parcel < 1 || SurveyStore::idx(skipped.parcel) >= positions.size()) continue;
    const std::int32_t position = positions[SurveyStore::idx(skipped.parcel)];
    if (position < 1) continue;
    missing[position - 1].push_back(plain_number_text(skipped.number));
  }
  std::map<int, QString> reasons;
  for (const auto& [row, numbers] : missing) {
    QStringList names;
    for (const std::string& n : numbers) names << to_qstring(n);
    reasons[row] = QStringLiteral("座標のない境界点（座標ナンバー %1）を除いた面積です。")
                       .arg(names.join(QStringLiteral("、")));
  }
  list_rows_->set_marks(std::move(reasons));
  incomplete_rows_.clear();
  for (const auto& [row, numbers] : missing) incomplete_rows_.push_back(row);
  return static_cast<int>(missing.size());
}

bool MainWindow::accept_incomplete(bool every_parcel) {
  constexpr std::size_t kNamed = 5;  // lots named in the question; the rest are counted
  const ListSelection list = list_selection();
  std::vector<std::string> labels;
  for (const int row : incomplete_rows_) {
    if (!every_parcel && !list.is_selected(row)) continue;
    labels.emplace_back(
        trim_blanks(store_.parcel_label[SurveyStore::idx(parcel_of_row(store_, row))]));
  }
  if (labels.empty()) return true;
  std::string named;
  for (std::size_t i = 0; i < labels.size() && i < kNamed; ++i)
    named += (i == 0 ? "" : "、") + labels[i];
  if (labels.size() > kNamed) named += " ほか " + std::to_string(labels.size() - kNamed) + " 筆";
  return services_.messages.ask_ok_cancel(
      "地番 " + named + " は座標のない境界点を除いた面積です（一覧の＊）。このまま出力しますか？");
}

void MainWindow::connect_controls() {
  const auto on_click = [this](const char* name, auto handler) {
    auto* b = findChild<QPushButton*>(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
  };
  // Exactly one of the two orders is checked: changing one sets the other to the opposite.
  connect(name_order_box_, &QCheckBox::toggled, this,
          [this](bool on) { regno_order_box_->setChecked(!on); });
  connect(regno_order_box_, &QCheckBox::toggled, this,
          [this](bool on) { name_order_box_->setChecked(!on); });
  // The order is settled by the load: a change after it loads the file again in the new order,
  // so that the list and every output agree on it.
  connect(name_order_box_, &QCheckBox::toggled, this, [this] {
    if (store_.loaded_file.empty() || store_.max_point_no == 0) return;
    load_path(store_.loaded_file);
    status_->setText(status_->text() + QStringLiteral("　／　並び順を変えて読み込み直しました"));
  });
  connect(parcel_list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { show_loaded_file(); });
  connect(name_box_, &QLineEdit::textChanged, this, [this] {
    select_is_default_ = true;
    select_button_->setDefault(true);
  });

  on_click("Command8", [this] { load_file(); });
  on_click("Command1", [this] { select_all(true); });
  on_click("Command2", [this] { select_all(false); });
  on_click("Command3", [this] { select_pressed(); });

  const auto print = [this](ReportKind kind) {
    return [this, kind] {
      if (!pass_gate(report_gate(kind))) return;
      if (!accept_incomplete(kind == kAreaListReport)) return;
      ctx_->report_kind = kind;
      open_print_dialog(*ctx_, false);
    };
  };
  on_click("Command5", print(kAreaSheetReport));
  on_click("Command7", print(kRangeCoordinatesReport));
  on_click("Command4", print(kAreaListReport));
  on_click("Command11", [this] {
    if (!pass_gate(report_gate(kPrecisionTableReport))) return;
    if (!accept_incomplete(true)) return;
    ctx_->report_kind = kPrecisionTableReport;
    run_precision_table(*ctx_);
  });
  on_click("Command13", [this] { open_sima_options(*ctx_); });

  // The commands that work through the data at once show the busy pointer until they end; the
  // dialogs and messages they show in between have the normal pointer.
  // Which parcels an output files, for the question about parcels that lost a boundary point:
  // the selected ones, every one, or none (the plot only shows them).
  enum class Files { kSelected, kEvery, kNothing };
  const auto working = [this](Gate gate, Files files, auto work) {
    return [this, gate, files, work] {
      if (!pass_gate(gate)) return;
      if (files != Files::kNothing && !accept_incomplete(files == Files::kEvery)) return;
      const BusyScope busy(services_.progress);
      work();
    };
  };
  on_click("Command14",
           working(Gate::kPrecision, Files::kEvery, [this] { run_precision_text(*ctx_); }));
  on_click("Command6",
           working(Gate::kSimaSelected, Files::kSelected, [this] { run_sima_export(*ctx_); }));
  on_click("Command12", working(Gate::kSimaSelected, Files::kNothing, [this] { run_plot(*ctx_); }));
  on_click("Command10", [this] { copy_to_clipboard(false); });
  on_click("Command9", working(Gate::kAllParcels, Files::kEvery, [this] {
             if (write_area_list_file(store_, name_order_box_->isChecked(), services_.files,
                                      services_.messages, ctx_->dialogs.text_files)) {
               services_.messages.inform("面積一覧ファイルを作成しました（" +
                                         std::to_string(store_.parcel_count) + " 筆）：\n" +
                                         ctx_->dialogs.text_files.last_chosen());
             }
           }));
}

void MainWindow::copy_to_clipboard(bool tabs) {
  if (!pass_gate(Gate::kSimaSelected) || !accept_incomplete(false)) return;
  const ListSelection list = list_selection();
  {
    const BusyScope busy(services_.progress);
    copy_area_list(store_, list, name_order_box_->isChecked(), services_.clipboard,
                   tabs ? ClipboardLayout::kTabs : ClipboardLayout::kColumns);
  }
  services_.messages.inform(std::to_string(list.selected_parcel_rows().size()) +
                            " 筆の面積をクリップボードにコピーしました");
}

void MainWindow::build_menus() {
  const auto button = [this](const char* name) {
    return findChild<QPushButton*>(QString::fromLatin1(name));
  };
  // An item that does what a button of the form does (hidden or not), by clicking it.
  const auto item = [this, &button](QMenu* menu, const QString& text, const char* name,
                                    const char* object_name, const QKeySequence& key = {}) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(object_name));
    if (!key.isEmpty()) action->setShortcut(key);
    QPushButton* b = button(name);
    connect(action, &QAction::triggered, b, &QPushButton::click);
    return action;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  item(file, QStringLiteral("開く(&O)…"), "Command8", "open", QKeySequence::Open);
  file->addSeparator();
  item(file, QStringLiteral("面積一覧ファイル作成(&A)…"), "Command9", "area_list_file");
  item(file, QStringLiteral("精度管理テキスト作成(&T)…"), "Command14", "precision_text");
  item(file, QStringLiteral("ＳＩＭＡテキスト作成(&S)…"), "Command6", "sima_file");
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("終了(&X)"));
  quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QMenu* select = menuBar()->addMenu(QStringLiteral("選択(&S)"));
  item(select, QStringLiteral("全選択(&A)"), "Command1", "select_all");
  item(select, QStringLiteral("全解除(&N)"), "Command2", "select_none");
  select->addSeparator();
  item(select, QStringLiteral("クリップボードにコピー(&C)"), "Command10", "copy",
       QKeySequence(QStringLiteral("Ctrl+Shift+C")));
  QAction* tabs = select->addAction(QStringLiteral("クリップボードにコピー（タブ区切り）(&T)"));
  tabs->setObjectName(QStringLiteral("copy_tabs"));
  connect(tabs, &QAction::triggered, this, [this] { copy_to_clipboard(true); });

  QMenu* out = menuBar()->addMenu(QStringLiteral("出力(&O)"));
  item(out, QStringLiteral("面積計算書(&1)…"), "Command5", "print_sheet", QKeySequence::Print);
  item(out, QStringLiteral("範囲内座標(&2)…"), "Command7", "print_range");
  item(out, QStringLiteral("面積一覧印刷(&3)…"), "Command4", "print_list");
  item(out, QStringLiteral("精度管理表(&4)…"), "Command11", "print_precision");
  QAction* lot_drawing = out->addAction(QStringLiteral("地積測量図(&Z)…"));
  lot_drawing->setObjectName(QStringLiteral("lot_drawing"));
  connect(lot_drawing, &QAction::triggered, this, [this] {
    if (pass_gate(Gate::kPrintSelected) && accept_incomplete(false)) run_lot_drawing(*ctx_);
  });
  out->addSeparator();
  item(out, QStringLiteral("ＳＩＭＡテキスト作成(&S)…"), "Command6", "sima_export");
  item(out, QStringLiteral("ＳＩＭＡの条件(&K)…"), "Command13", "sima_options");
  item(out, QStringLiteral("プロット(&P)"), "Command12", "plot");
}

ListSelection MainWindow::list_selection() const {
  ListSelection list = ListSelection::for_rows(list_rows_->rowCount());
  for (const QModelIndex& index : parcel_list_->selectionModel()->selectedIndexes()) {
    if (index.row() >= 0 && index.row() < list.row_count)
      list.selected[static_cast<std::size_t>(index.row())] = true;
  }
  return list;
}

MainSettings MainWindow::settings() const {
  MainSettings s;
  s.name_order = name_order_box_->isChecked();
  s.exclude_parcel_points = exclude_box_->isChecked();
  s.range_text = to_utf8(range_box_->text());
  s.title_text = to_utf8(name_box_->text());
  s.label_caption = to_utf8(file_label_->text());
  return s;
}

bool MainWindow::pass_gate(Gate gate) {
  const auto refused = check_gate(gate, list_selection(), name_order_box_->isChecked());
  if (refused) services_.messages.show(*refused);
  return !refused;
}

void MainWindow::load_file() {
  // A cancelled file dialog leaves the loaded file, its list and the path box as they were.
  const auto chosen = services_.files.choose(
      FileChoice{.filter = "*.SIM|*.SIM", .preset_name = to_utf8(file_label_->text())});
  if (!chosen) return;
  load_path(*chosen);
}

void MainWindow::load_path(const std::string& given) {
  // A survey named relative to the folder the program started in (a command line's argument)
  // is kept by its whole path: its outputs are offered in its own folder, and the file stays
  // found whatever folder the program works in later.
  const std::string path =
      given.empty()
          ? given
          : to_utf8(QDir::toNativeSeparators(QFileInfo(to_qstring(given)).absoluteFilePath()));
  {
    const BusyScope busy(services_.progress);
    // The file is read into a data set of its own: one that cannot be loaded (not a SIMA file,
    // no points, too large) leaves the file loaded before, its list and its selection.
    SurveyStore loaded;
    LoadOutcome outcome = load_sima_file(loaded, path, name_order_box_->isChecked(),
                                         services_.messages, UndefinedPoints::kGathered);
    if (outcome.status != LoadStatus::kLoaded) {
      if (!store_.loaded_file.empty()) file_io::protect_input(store_.loaded_file);
      return;
    }
    // The window's own settings (the export options, the report asked for last) are not part
    // of the data set and stay as they are.
    store_ = std::move(loaded);
    list_rows_->set_rows(std::move(outcome.rows));
  }
  file_label_->setText(to_qstring(path));
  file_label_->setToolTip(file_label_->text());
  incomplete_parcels_ = mark_incomplete_parcels();
  show_loaded_file();
  // The next key goes to the list: an Enter must not start another load.
  pending_focus_ = nullptr;
  parcel_list_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::select_all(bool select) {
  if (!select) {  // nothing stays highlighted, the total row neither
    parcel_list_->clearSelection();
    return;
  }
  const int parcels = list_rows_->rowCount() - 1;  // the total row is never selected by these
  if (parcels < 1) return;
  const QItemSelection range(parcel_list_->model()->index(0, 0),
                             parcel_list_->model()->index(parcels - 1, 0));
  parcel_list_->selectionModel()->select(
      range, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

std::int32_t MainWindow::select_name() {
  ListSelection list = list_selection();
  const ListSelection before = list;
  const std::string name = to_utf8(name_box_->text());
  const std::int32_t matched = select_by_name(store_, list, name);
  // A name that finds nothing is said so; an empty box (the rows without a name) is not.
  if (matched == 0 && !trim_blanks(name).empty()) services_.messages.show(msg::no_lot_named(name));
  QItemSelection added;
  for (std::int32_t r = 0; r < list.row_count; ++r) {
    if (list.is_selected(r) && !before.is_selected(r)) {
      const QModelIndex index = parcel_list_->model()->index(r, 0);
      added.select(index, index);
    }
  }
  parcel_list_->selectionModel()->select(added, QItemSelectionModel::Select);
  return matched;
}

void MainWindow::name_entered() {
  if (select_name() > 0) name_box_->clear();
  pending_focus_ = select_button_;
}

void MainWindow::select_pressed() {
  if (list_rows_->rowCount() == 0) {
    services_.messages.show(msg::kLoadSima);
  } else {
    select_name();
  }
  name_box_->clear();
}

bool MainWindow::key_preview(QWidget* target, QKeyEvent* key) {
  // One keystroke is first a key down, then a key press. The key down of Enter in the name
  // box selects by name and leaves a pending focus move; the key press of the same keystroke,
  // which the window sees before the control with the focus, carries it out and is consumed,
  // so the Enter leaves the focus on the select button and never reaches the name box.
  if (is_enter(key) && target == name_box_) name_entered();
  if (pending_focus_) {
    QWidget* next = pending_focus_;
    pending_focus_ = nullptr;
    next->setFocus(Qt::OtherFocusReason);
    return true;
  }
  if (!is_enter(key)) return false;
  if (select_is_default_ && qobject_cast<QPushButton*>(target) == nullptr) {
    select_button_->click();
    return true;
  }
  return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    return key_preview(qobject_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
  }
  if (watched == client_ && event->type() == QEvent::Resize) {
    lay_out(static_cast<QResizeEvent*>(event)->size());
    return false;
  }
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (const auto& [caption, box] : captions_) {
      if (watched == caption && caption->rect().contains(static_cast<QMouseEvent*>(event)->pos())) {
        box->click();
        return true;
      }
    }
  }
  // A survey file dropped on the path box or on the parcel list is loaded.
  if (watched == file_label_ || watched == parcel_list_->viewport()) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDropEvent*>(event);
      const QList<QUrl> urls = drag->mimeData()->urls();
      if (!urls.isEmpty() && urls.first().isLocalFile()) drag->acceptProposedAction();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      // The first file dropped is loaded, as one chosen with the load button: the path box
      // always names the file the outputs are made from.
      auto* drop = static_cast<QDropEvent*>(event);
      const QList<QUrl> urls = drop->mimeData()->urls();
      if (!urls.isEmpty() && urls.first().isLocalFile()) {
        drop->acceptProposedAction();
        const std::string path = to_utf8(urls.first().toLocalFile());
        // Loaded once the drop has ended: the messages of the load are then modal as usual.
        QTimer::singleShot(0, this, [this, path] { load_path(path); });
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  close_sima_options(*ctx_);
  close_print_dialog(*ctx_);
  close_report_settings(*ctx_);
  event->accept();
  QCoreApplication::quit();
}

}  // namespace kelvara
