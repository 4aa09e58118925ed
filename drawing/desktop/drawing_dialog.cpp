/*
 * A dialog that gathers what a 地積測量図 needs beyond the survey itself and shows, beside the form,
 * the sheets those facts produce. That means the district, zone, dates, applicant, author, land
 * categories, boundary marks, control points, scale and paper. The constructor reads the starting
 * info and builds the fields, and every field's change goes to changed. changed restarts a
 * zero-interval single-shot timer, so a burst of edits leads to one refresh. refresh turns the
 * fields into a request, lays the sheets out and updates the preview, era labels, scale and list
 * of what is missing. The save, PDF, TIFF and print buttons each build a fresh request from the
 * fields when pressed.
 */
#include "drawing/desktop/drawing_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

#include "core/land_area.h"
#include "core/parcel_list.h"
#include "drawing/desktop/sheet_preview.h"

namespace kelvara::drawing {
namespace {

// Converts by the string's byte count rather than up to a terminating null, so the whole buffer is
// taken as UTF-8.
QString to_q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// Trims before converting, so every value read back from a field loses its leading and trailing
// blanks, and an all-blank field becomes empty.
std::string to_s(const QString& text) { return text.trimmed().toUtf8().toStdString(); }

// The kinds of boundary mark offered; any other may be typed.
const char* const kMarkerKinds[] = {"コンクリート杭", "金属標", "金属鋲", "プラスチック杭",
                                    "石杭",           "木杭",   "刻印",   "なし"};

// The scales offered besides the automatic choice, as denominators.
constexpr int kOfferedScales[] = {250, 300, 500, 600, 1000};

// No date gives an empty field. Otherwise the year is zero-padded to four digits and the month and
// day to two, so month 3 shows as 03 in the form that parse_date_text reads back.
QString date_field(const std::optional<Date>& date) {
  if (!date) return {};
  return QStringLiteral("%1-%2-%3")
      .arg(date->year, 4, 10, QLatin1Char('0'))
      .arg(date->month, 2, 10, QLatin1Char('0'))
      .arg(date->day, 2, 10, QLatin1Char('0'));
}

// An editable list of kinds in a table's cell: the offered ones, and the text as given.
QComboBox* kind_box(const std::vector<QString>& offered, const QString& current, QWidget* parent) {
  // The empty first item lets a row be set back to no kind. Because the box is editable,
  // setCurrentText shows the stored text even when it is not one of the offered kinds.
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->addItem(QString());
  for (const QString& kind : offered) box->addItem(kind);
  box->setCurrentText(current);
  return box;
}

// Starts with no rows. The object name lets the table be found by name, and single selection keeps
// the remove button acting on one row.
QTableWidget* two_columns(const QString& first, const QString& second, const char* name,
                          QWidget* parent) {
  auto* table = new QTableWidget(0, 2, parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setHorizontalHeaderLabels({first, second});
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->setVisible(false);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setMinimumHeight(90);
  return table;
}

}  // namespace

// NFKC normalisation turns full-width digits and separators into ASCII before the match, so text
// typed with a Japanese input method is accepted. The year needs four digits and the month and day
// one or two, separated by -, / or . in any mix. valid_date then decides whether the three numbers
// form a date, and any failure gives nullopt.
std::optional<Date> parse_date_text(const std::string& text) {
  const QString plain = to_q(text).normalized(QString::NormalizationForm_KC).trimmed();
  static const QRegularExpression kDate(QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$)"));
  const QRegularExpressionMatch m = kDate.match(plain);
  if (!m.hasMatch()) return std::nullopt;
  const Date date{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
  if (!valid_date(date)) return std::nullopt;
  return date;
}

// info_file_ is read from subject_.survey_path, the member already moved into, not from the
// moved-from parameter.
DrawingDialog::DrawingDialog(DrawingSubject subject, const Services& services,
                             std::unique_ptr<FontFinder> fonts, QWidget* parent)
    : QDialog(parent),
      subject_(std::move(subject)),
      services_(services),
      fonts_(std::move(fonts)),
      info_file_(starting_info(subject_.survey_path, services.clock)) {
  setObjectName(QStringLiteral("drawing_dialog"));
  setWindowTitle(QStringLiteral("地積測量図"));
  // The zero-interval single-shot timer coalesces changes: restarting it before the event loop
  // runs again still gives only one refresh.
  pending_ = new QTimer(this);
  pending_->setSingleShot(true);
  pending_->setInterval(0);
  connect(pending_, &QTimer::timeout, this, &DrawingDialog::refresh);
  // build must come before refresh, which reads every widget it creates.
  build(info_file_.info);
  refresh();
  if (!info_file_.error.empty()) {
    // Said once the dialog is up; its fields start empty and the file stays as it is until
    // the user agrees to replace it.
    QTimer::singleShot(0, this, [this] {
      services_.messages.show(info_file_.error +
                              "\n項目は空のまま始めます。保存するまでファイルは変わりません。");
    });
  }
}

DrawingDialog::~DrawingDialog() = default;

// Creates every field from the given info, lays out the form, preview and buttons, and sizes the
// dialog; each editable field is connected to changed.
void DrawingDialog::build(const DrawingInfo& info) {
  auto* fields = new QWidget;
  auto* form = new QFormLayout(fields);
  const auto line = [&](const char* name, const std::string& text) {
    auto* edit = new QLineEdit(to_q(text), fields);
    edit->setObjectName(QString::fromLatin1(name));
    connect(edit, &QLineEdit::textChanged, this, &DrawingDialog::changed);
    return edit;
  };
  district_ = line("district", info.district);
  district_->setPlaceholderText(QStringLiteral("例：南島原市加津佐町字野田"));
  form->addRow(QStringLiteral("地番区域(&D)"), district_);

  zone_ = new QComboBox(fields);
  zone_->setObjectName(QStringLiteral("zone"));
  // Item 0 carries zone 0, meaning none chosen, and item z carries zone z, so the index equals the
  // zone number. A stored zone 7 selects index 7, and any zone outside 1 to 19 falls back to index
  // 0.
  zone_->addItem(QStringLiteral("（選んでください）"), 0);
  for (int z = 1; z <= 19; ++z) zone_->addItem(to_q(zone_text(z)), z);
  zone_->setCurrentIndex(info.zone >= 1 && info.zone <= 19 ? info.zone : 0);
  connect(zone_, &QComboBox::currentIndexChanged, this, &DrawingDialog::changed);
  form->addRow(QStringLiteral("座標系(&Z)"), zone_);

  // Each date row is an edit plus a label to its right that refresh fills with the era form or a
  // hint. The label's buddy is the edit, so the caption's mnemonic focuses the edit.
  const auto date_row = [&](const char* name, const QString& caption,
                            const std::optional<Date>& date, QLabel*& era) {
    QLineEdit* edit = line(name, to_s(date_field(date)));
    edit->setPlaceholderText(QStringLiteral("2026-11-20"));
    era = new QLabel(fields);
    era->setObjectName(QString::fromLatin1(name) + QStringLiteral("_era"));
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(era, 1);
    auto* label = new QLabel(caption, fields);
    label->setBuddy(edit);
    form->addRow(label, row);
    return edit;
  };
  surveyed_ = date_row("surveyed", QStringLiteral("測量年月日(&S)"), info.surveyed, surveyed_era_);
  drawn_ = date_row("drawn", QStringLiteral("作成年月日(&M)"), info.drawn, drawn_era_);
  applicant_ = line("applicant", info.applicant);
  form->addRow(QStringLiteral("申請人(&A)"), applicant_);
  author_ = line("author", info.author);
  form->addRow(QStringLiteral("作成者(&W)"), author_);

  // One row a lot and one a corner, each an editable list: the keyboard reaches every box in
  // turn, and a kind not offered may be typed.
  const auto kind_rows =
      [&](const QString& title, const char* name, const std::vector<QString>& offered,
          const std::vector<std::string>& keys, const std::map<std::string, std::string>& values,
          std::vector<std::pair<std::string, QComboBox*>>& boxes) {
        auto* group = new QGroupBox(title, fields);
        group->setObjectName(QString::fromLatin1(name));
        auto* rows = new QFormLayout(group);
        for (const std::string& key : keys) {
          const auto found = values.find(key);
          QComboBox* box =
              kind_box(offered, found == values.end() ? QString() : to_q(found->second), group);
          box->setObjectName(QString::fromLatin1(name) + QLatin1Char(':') + to_q(key));
          connect(box, &QComboBox::currentTextChanged, this, &DrawingDialog::changed);
          rows->addRow(to_q(key), box);
          boxes.emplace_back(key, box);
        }
        form->addRow(group);
      };
  std::vector<QString> categories;
  for (const std::string_view c : land_categories()) categories.push_back(to_q(std::string(c)));
  // One land-category row per lot, in the order of the subject's lots, keyed by lot number.
  std::vector<std::string> lots;
  for (const Lot& lot : subject_.input.lots) lots.push_back(lot.number);
  kind_rows(QStringLiteral("地目"), "land_category", categories, lots, info.land_category,
            categories_);

  std::vector<QString> kinds;
  for (const char* k : kMarkerKinds) kinds.push_back(QString::fromUtf8(k));
  std::vector<std::string> corners;
  std::set<std::string> listed;
  // Corner names are trimmed, empty ones are skipped, and a name is listed once at its first
  // appearance, so a corner shared by two lots gets a single marker box.
  for (const Lot& lot : subject_.input.lots) {
    for (const Corner& corner : lot.corners) {
      std::string corner_name(trim_blanks(corner.name));
      if (!corner_name.empty() && listed.insert(corner_name).second) corners.push_back(corner_name);
    }
  }
  kind_rows(QStringLiteral("境界標（筆界点ごと）"), "markers", kinds, corners, info.markers,
            markers_);

  control_points_ =
      two_columns(QStringLiteral("点名"), QStringLiteral("名称"), "control_points", fields);
  for (const auto& [name, title] : info.control_points) {
    const int row = control_points_->rowCount();
    control_points_->insertRow(row);
    control_points_->setItem(row, 0, new QTableWidgetItem(to_q(name)));
    control_points_->setItem(row, 1, new QTableWidgetItem(to_q(title)));
  }
  // Connected after the stored rows are filled in, so filling the table does not schedule a
  // refresh.
  connect(control_points_, &QTableWidget::itemChanged, this, &DrawingDialog::changed);
  auto* add_point = new QPushButton(QStringLiteral("追加"), fields);
  add_point->setObjectName(QStringLiteral("add_control_point"));
  auto* remove_point = new QPushButton(QStringLiteral("削除"), fields);
  remove_point->setObjectName(QStringLiteral("remove_control_point"));
  connect(add_point, &QPushButton::clicked, this, [this] {
    const int row = control_points_->rowCount();
    control_points_->insertRow(row);
    control_points_->setCurrentCell(row, 0);
    control_points_->editItem(control_points_->item(row, 0));
  });
  // currentRow is -1 when no row is current, and then nothing is removed; changed is called either
  // way.
  connect(remove_point, &QPushButton::clicked, this, [this] {
    if (control_points_->currentRow() >= 0)
      control_points_->removeRow(control_points_->currentRow());
    changed();
  });
  auto* control_box = new QVBoxLayout;
  control_box->addWidget(control_points_);
  auto* control_buttons = new QHBoxLayout;
  control_buttons->addWidget(add_point);
  control_buttons->addWidget(remove_point);
  control_buttons->addStretch(1);
  control_box->addLayout(control_buttons);
  auto* control_label = new QLabel(QStringLiteral("基準点(&C)"), fields);
  control_label->setBuddy(control_points_);
  form->addRow(control_label, control_box);

  scale_ = new QComboBox(fields);
  scale_->setObjectName(QStringLiteral("scale"));
  // Data 0 means automatic. request passes it through as options.scale, and refresh shows （自動）
  // beside the scale that lay_out picked.
  scale_->addItem(QStringLiteral("自動（1/250、収まらなければ次の縮尺）"), 0);
  for (const int s : kOfferedScales) scale_->addItem(QStringLiteral("1/%1").arg(s), s);
  connect(scale_, &QComboBox::currentIndexChanged, this, &DrawingDialog::changed);
  form->addRow(QStringLiteral("縮尺(&E)"), scale_);
  orientation_ = new QComboBox(fields);
  orientation_->setObjectName(QStringLiteral("orientation"));
  orientation_->addItem(QStringLiteral("横（B4 横）"), false);
  orientation_->addItem(QStringLiteral("縦（B4 縦）"), true);
  connect(orientation_, &QComboBox::currentIndexChanged, this, &DrawingDialog::changed);
  form->addRow(QStringLiteral("用紙の向き(&O)"), orientation_);
  draft_ =
      new QCheckBox(QStringLiteral("下書き（足りない項目があっても作り、余白に書く）"), fields);
  draft_->setObjectName(QStringLiteral("draft"));
  connect(draft_, &QCheckBox::toggled, this, &DrawingDialog::changed);
  form->addRow(QString(), draft_);

  // With horizontal scrolling off, the minimum width taken from the form's size hint plus 20 keeps
  // the fields from being clipped sideways.
  auto* scroll = new QScrollArea;
  scroll->setWidget(fields);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumWidth(fields->sizeHint().width() + 20);

  // The preview with the sheet's place in the set, the scale used and what is missing.
  auto* right = new QWidget;
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  preview_ = new SheetPreview(right);
  right_layout->addWidget(preview_, 1);
  auto* pages = new QHBoxLayout;
  previous_page_ = new QPushButton(QStringLiteral("◀ 前の用紙"), right);
  previous_page_->setObjectName(QStringLiteral("previous_sheet"));
  next_page_ = new QPushButton(QStringLiteral("次の用紙 ▶"), right);
  next_page_->setObjectName(QStringLiteral("next_sheet"));
  page_label_ = new QLabel(right);
  page_label_->setObjectName(QStringLiteral("sheet_number"));
  scale_label_ = new QLabel(right);
  scale_label_->setObjectName(QStringLiteral("scale_used"));
  // Both buttons go through show_page, which reads back the index the preview actually shows and
  // disables a button at either end.
  connect(previous_page_, &QPushButton::clicked, this,
          [this] { show_page(preview_->shown() - 1); });
  connect(next_page_, &QPushButton::clicked, this, [this] { show_page(preview_->shown() + 1); });
  pages->addWidget(previous_page_);
  pages->addWidget(page_label_);
  pages->addWidget(next_page_);
  pages->addStretch(1);
  pages->addWidget(scale_label_);
  right_layout->addLayout(pages);
  missing_ = new QLabel(right);
  missing_->setObjectName(QStringLiteral("missing"));
  missing_->setWordWrap(true);
  missing_->setTextFormat(Qt::PlainText);
  missing_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  right_layout->addWidget(missing_);

  auto* splitter = new QSplitter(this);
  splitter->addWidget(scroll);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);

  // ActionRole buttons do not close the dialog. Turning auto-default off keeps Enter in a field
  // from pressing save or print.
  auto* buttons = new QDialogButtonBox(this);
  const auto button = [&](const char* name, const QString& caption) {
    QPushButton* b = buttons->addButton(caption, QDialogButtonBox::ActionRole);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* save_info = button("save_info", QStringLiteral("情報を保存(&I)"));
  QPushButton* pdf = button("save_pdf", QStringLiteral("PDF に保存(&P)…"));
  QPushButton* tiff = button("save_tiff", QStringLiteral("TIFF に保存(&T)…"));
  QPushButton* print = button("print", QStringLiteral("印刷(&R)…"));
  QPushButton* close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("close"));
  close->setAutoDefault(false);
  // No info path means nowhere to save the info, so that button stays disabled; its tooltip shows
  // the path.
  save_info->setEnabled(!info_file_.path.empty());
  save_info->setToolTip(to_q(info_file_.path));
  connect(save_info, &QPushButton::clicked, this, [this] {
    // The success message appears only when save_info_file reports success.
    if (save_info_file(info_file_, request().info, services_))
      services_.messages.inform("図面の情報を保存しました：\n" + info_file_.path);
  });
  connect(pdf, &QPushButton::clicked, this, [this] {
    save_drawing(subject_, info_file_, request(), DrawingTarget::kPdf, services_, *fonts_);
  });
  connect(tiff, &QPushButton::clicked, this, [this] {
    save_drawing(subject_, info_file_, request(), DrawingTarget::kTiff, services_, *fonts_);
  });
  connect(print, &QPushButton::clicked, this,
          [this] { print_drawing(subject_, info_file_, request(), services_, *fonts_, this); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addWidget(buttons);

  // Large enough to read the sheet, within the screen's free area.
  QSize size(1180, 760);
  // The 16 by 48 margin is kept free on the screen. A 1280 by 720 free area gives 1264 by 672, and
  // bounding 1180 by 760 by that yields 1180 by 672.
  if (const QScreen* s = screen()) size = size.boundedTo(s->availableSize() - QSize(16, 48));
  resize(size);
  // The form gets 420 pixels and the preview the rest of the width.
  splitter->setSizes({420, size.width() - 420});
  district_->setFocus(Qt::OtherFocusReason);  // the fields are filled from the top
}

// Starts from the info as loaded, so anything in it that the dialog has no field for is kept, and
// each shown field overwrites its own part.
DrawingRequest DrawingDialog::request() const {
  DrawingRequest r;
  r.info = info_file_.info;
  DrawingInfo& info = r.info;
  info.district = to_s(district_->text());
  info.zone = zone_->currentData().toInt();
  // Unreadable date text gives no date, the same as an empty field; refresh tells the two apart by
  // the text.
  info.surveyed = parse_date_text(to_s(surveyed_->text()));
  info.drawn = parse_date_text(to_s(drawn_->text()));
  info.applicant = to_s(applicant_->text());
  info.author = to_s(author_->text());
  // A blank box erases the key, so clearing a box removes the entry loaded from the file instead
  // of storing an empty kind.
  const auto put = [](std::map<std::string, std::string>& table, const QString& key,
                      const QString& value) {
    if (value.trimmed().isEmpty()) {
      table.erase(to_s(key));
    } else {
      table[to_s(key)] = to_s(value);
    }
  };
  for (const auto& [lot, box] : categories_) put(info.land_category, to_q(lot), box->currentText());
  for (const auto& [corner, box] : markers_) put(info.markers, to_q(corner), box->currentText());
  // Rebuilt from the table, so removed rows vanish. Rows without a name are skipped, and when two
  // rows share a name the later one's title wins.
  info.control_points.clear();
  for (int row = 0; row < control_points_->rowCount(); ++row) {
    const QTableWidgetItem* name = control_points_->item(row, 0);
    const QTableWidgetItem* title = control_points_->item(row, 1);
    if (name == nullptr || name->text().trimmed().isEmpty()) continue;
    info.control_points[to_s(name->text())] =
        title == nullptr ? std::string() : to_s(title->text());
  }
  r.options.scale = scale_->currentData().toInt();
  r.options.portrait = orientation_->currentData().toBool();
  r.options.draft = draft_->isChecked();
  r.options.today = services_.clock.today();
  return r;
}

// Calling start again restarts the single-shot timer, so many changes in one pass of the event
// loop lead to one refresh.
void DrawingDialog::changed() { pending_->start(); }

void DrawingDialog::refresh() {
  // Stopping the timer keeps a refresh called directly, as from the constructor, from running
  // again for changes already taken in.
  pending_->stop();
  const DrawingRequest r = request();
  layout_ = lay_out(subject_.input, r.info, r.options);
  preview_->set_sheets(layout_.sheets);

  // A readable date shows its era form, an empty field clears the label, and any other text shows
  // the expected form.
  const auto era = [](QLabel* label, const QLineEdit* edit, const std::optional<Date>& date) {
    if (date) {
      label->setText(to_q(era_date_text(*date)));
    } else if (edit->text().trimmed().isEmpty()) {
      label->clear();
    } else {
      label->setText(QStringLiteral("日付は 2026-11-20 の形で"));
    }
  };
  era(surveyed_era_, surveyed_, r.info.surveyed);
  era(drawn_era_, drawn_, r.info.drawn);

  // Options scale 0 is the automatic choice; a layout with no scale leaves the label empty.
  const bool chosen = r.options.scale == 0;
  scale_label_->setText(layout_.scale > 0
                            ? QStringLiteral("縮尺 1/%1%2")
                                  .arg(layout_.scale)
                                  .arg(chosen ? QStringLiteral("（自動）") : QString())
                            : QString());
  // The lines go in a fixed order: the all-present line, lots not in the survey, missing items,
  // the scale warning, then the layout's notes.
  QStringList lines;
  if (layout_.missing.empty() && subject_.unknown_lots.empty())
    lines << QStringLiteral("必要な項目はそろっています。");
  for (const std::string& name : subject_.unknown_lots)
    lines << QStringLiteral("地番「%1」の画地は測量ファイルにありません").arg(to_q(name));
  if (!layout_.missing.empty()) {
    lines << (r.options.draft
                  ? QStringLiteral("足りない項目・正しくない項目（下書きの余白に書きます）：")
                  : QStringLiteral("足りない項目・正しくない項目（このままでは作れません）："));
    for (const std::string& item : layout_.missing) lines << QStringLiteral("・") + to_q(item);
  }
  if (!layout_.scale_fits) lines << QStringLiteral("図形はこの縮尺では図面の半分に収まりません。");
  for (const std::string& note : layout_.notes) lines << to_q(note);
  missing_->setText(lines.join(QLatin1Char('\n')));
  // Red only when items are missing; unknown lots or the scale warning alone keep the dialog's
  // normal text colour.
  QPalette colours = missing_->palette();
  colours.setColor(QPalette::WindowText, layout_.missing.empty()
                                             ? palette().color(QPalette::WindowText)
                                             : QColor(180, 0, 0));
  missing_->setPalette(colours);
  // Re-shows the current sheet so the page label and buttons match the new set of sheets, whose
  // count may have changed.
  show_page(preview_->shown());
}

// Asks the preview for the sheet and then uses the index it reports as shown, so the label and
// buttons follow whatever the preview settled on.
void DrawingDialog::show_page(int index) {
  preview_->show_sheet(index);
  const int count = static_cast<int>(layout_.sheets.size());
  page_label_->setText(
      count > 0 ? QStringLiteral("%1 / %2 枚").arg(preview_->shown() + 1).arg(count) : QString());
  previous_page_->setEnabled(preview_->shown() > 0);
  // With 3 sheets and sheet index 2 shown, 2 + 1 < 3 fails and next is disabled.
  next_page_->setEnabled(preview_->shown() + 1 < count);
}

// Refuses with a message when no lot is chosen. Otherwise survey_input splits the names into the
// lots found and those unknown, and the dialog runs modally and is destroyed when exec returns.
void open_drawing_dialog(const SurveyStore& store, const std::string& survey_path,
                         const std::vector<std::string>& lots, const Services& services,
                         QWidget* parent) {
  if (lots.empty()) {
    services.messages.show("地積測量図にする画地を選んでください。");
    return;
  }
  SurveyLots found = survey_input(store, lots);
  DrawingSubject subject{survey_path, std::move(found.input), std::move(found.unknown)};
  DrawingDialog dialog(std::move(subject), services, system_font_finder(), parent);
  dialog.exec();
}

}  // namespace kelvara::drawing
