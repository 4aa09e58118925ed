/*
 * Lets the user divide one lot and save the result, with a preview of the division drawn on the
 * map. Each edit of the controls calls recompute. recompute reads the controls into a
 * division::Request through request(), refuses a lot whose boundary has faults, and divides any
 * other lot. It passes the result to the summary label and to a DivisionOverlay painted over the
 * map, which keeps pointers to the dialog's store and result_ and is deleted when the dialog
 * finishes or is destroyed. save writes the divided survey and the drawing information file
 * together, then offers to open the new file.
 */
#include "viewer/desktop/division_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/land_area.h"
#include "core/numeric.h"
#include "core/parcel_list.h"
#include "drawing/info.h"
#include "drawing/layout.h"
#include "geometry/label_point.h"
#include "platform/cp932.h"
#include "platform/output_set.h"
#include "platform/qt/qt_text.h"
#include "platform/text_file.h"
#include "sima_export/sima_writer.h"
#include "sima_export/survey_edit.h"
#include "viewer/desktop/map_widget.h"
#include "viewer/desktop/viewer_outputs.h"
#include "viewer/desktop/viewer_window.h"

namespace kelvara::viewer {
namespace {

// Splits on commas and trims each item, dropping empty and blank ones while keeping order and
// duplicates: "12-1, ,12-2," gives {"12-1", "12-2"}.
std::vector<std::string> comma_list(const QString& text) {
  std::vector<std::string> items;
  for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (!item.trimmed().isEmpty()) items.push_back(item.trimmed().toStdString());
  }
  return items;
}

}  // namespace

// The division drawn over the map as the dialog's values change: each piece tinted with its
// name and area, the cut in a strong line, the new corners ringed. A child of the map that lets
// every mouse event through, kept to the map's size; it draws in the map's own transform.
class DivisionOverlay : public QWidget {
 public:
  // Mouse events pass through to the map, so point_clicked still fires under the preview. The
  // event filter keeps the overlay at the map's size, and view_changed repaints it when the map's
  // transform changes.
  explicit DivisionOverlay(MapWidget* map) : QWidget(map), map_(map) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(map->rect());
    map->installEventFilter(this);
    connect(map, &MapWidget::view_changed, this, qOverload<>(&QWidget::update));
    show();
  }

  // Neither pointer is owned, and both must stay valid until the next set or the overlay's
  // deletion. The dialog passes its own result_ member, whose address does not change between
  // calls.
  void set(const SurveyStore* store, const division::Division* result) {
    store_ = store;
    result_ = result;
    update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == map_ && event->type() == QEvent::Resize) setGeometry(map_->rect());
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    // Nothing is drawn before the first set or while the division reports an error, so a failed
    // recompute clears the previous preview.
    if (store_ == nullptr || result_ == nullptr || result_->error) return;
    const MapTransform& view = map_->transform();
    // The division's new corners are not in the store yet, so a number is looked up among
    // new_points first; any other number comes from the store.
    const auto place = [&](std::int32_t p) {
      for (const division::NewPoint& np : result_->new_points) {
        if (np.number == p) return np.at;
      }
      return store_->point(p);
    };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    static const QColor kTints[] = {QColor(230, 90, 40, 70), QColor(40, 120, 220, 60),
                                    QColor(60, 170, 80, 60), QColor(170, 80, 200, 60)};
    std::size_t k = 0;
    for (const division::PieceResult& piece : result_->pieces) {
      QPolygonF polygon;
      std::vector<geometry::Point> ring;
      for (const std::int32_t p : piece.points) {
        ring.push_back(place(p));
        polygon << view.to_device(ring.back());
      }
      painter.setPen(Qt::NoPen);
      painter.setBrush(kTints[k++ % 4]);
      painter.drawPolygon(polygon);
      const QString label =
          QStringLiteral("%1  %2 m²")
              .arg(to_qstring(piece.name), to_qstring(fmt_fixed(piece.area, 0, 3)));
      QFont font = painter.font();
      font.setBold(true);
      painter.setFont(font);
      // Where the lot's own label would stand, a line below it.
      const QPointF at = view.to_device(geometry::label_point(ring));
      QRectF box = painter.fontMetrics().boundingRect(label).adjusted(-4, -2, 4, 2);
      box.moveCenter(at + QPointF(0, 20));
      painter.setPen(QPen(QColor(120, 30, 10), 1));
      painter.setBrush(QColor(255, 255, 255, 220));
      painter.drawRoundedRect(box, 3, 3);
      painter.drawText(box, Qt::AlignCenter, label);
    }
    // The cut and the new corners are drawn after every piece, so they stay on top of the tints;
    // the same red pen also rings the corners.
    painter.setPen(QPen(QColor(210, 30, 30), 3));
    for (const auto& [a, b] : result_->cuts) painter.drawLine(view.to_device(a), view.to_device(b));
    painter.setBrush(Qt::NoBrush);
    for (const division::NewPoint& np : result_->new_points) {
      painter.drawEllipse(view.to_device(np.at), 6, 6);
      painter.drawText(view.to_device(np.at) + QPointF(8, -8), to_qstring(np.name));
    }
  }

 private:
  MapWidget* map_;
  const SurveyStore* store_ = nullptr;
  const division::Division* result_ = nullptr;
};

DivisionDialog::DivisionDialog(std::shared_ptr<const Document> doc, std::string lot, MapWidget* map,
                               const Services& services,
                               std::function<void(const QString&)> open_saved, QWidget* parent)
    : QDialog(parent),
      doc_(std::move(doc)),
      lot_(std::move(lot)),
      map_(map),
      services_(services),
      open_saved_(std::move(open_saved)) {
  setWindowTitle(QStringLiteral("分筆 — 画地 %1").arg(to_qstring(lot_)));
  setObjectName(QStringLiteral("division_dialog"));
  auto* form = new QFormLayout;
  mode_ = new QComboBox(this);
  mode_->addItems({QStringLiteral("平行（P1–P2 の側の部分）"),
                   QStringLiteral("垂直（P1 を含む部分）"),
                   QStringLiteral("角から（角 P から Q の側の部分）")});
  form->addRow(QStringLiteral("切り方"), mode_);
  first_ = new QLineEdit(this);
  second_ = new QLineEdit(this);
  first_->setObjectName(QStringLiteral("division_first"));
  second_->setObjectName(QStringLiteral("division_second"));
  first_label_ = new QLabel(QStringLiteral("点 P1"), this);
  second_label_ = new QLabel(QStringLiteral("点 P2"), this);
  form->addRow(first_label_, first_);
  form->addRow(second_label_, second_);
  form->addRow(new QLabel(QStringLiteral("（地図上の点を順にクリックしても入ります）"), this));
  by_area_ = new QRadioButton(QStringLiteral("面積 m²"), this);
  by_parts_ = new QRadioButton(QStringLiteral("等分"), this);
  // Area mode is the starting mode, so the first request carries an area and the parts spin box is
  // ignored until 等分 is chosen.
  by_area_->setChecked(true);
  area_ = new QLineEdit(this);
  area_->setObjectName(QStringLiteral("division_area"));
  parts_ = new QSpinBox(this);
  parts_->setRange(2, 100);
  form->addRow(by_area_, area_);
  form->addRow(by_parts_, parts_);
  names_ = new QLineEdit(this);
  names_->setPlaceholderText(QStringLiteral("既定: %1, ②, ③ …").arg(to_qstring(lot_)));
  form->addRow(QStringLiteral("地番（, 区切り）"), names_);
  prefix_ = new QLineEdit(this);
  prefix_->setPlaceholderText(QStringLiteral("既定: ファイルにない頭文字"));
  form->addRow(QStringLiteral("新しい点の名前"), prefix_);
  // The lot's 地目, from the survey's drawing information when it has one: with it the piece
  // has exactly the 地積 asked under the register's cut.
  category_ = new QComboBox(this);
  category_->setObjectName(QStringLiteral("division_category"));
  // Index 0 stands for no category and the land categories follow it, so an index above 0 means a
  // category is chosen, as request and summary test.
  category_->addItem(QStringLiteral("指定なし（面積で切る）"));
  for (const std::string_view c : land_categories()) category_->addItem(to_qstring(std::string(c)));
  // A category is preselected only when the survey came from a file whose drawing information
  // exists, reads, and names a category for this lot that is in the list; otherwise index 0 stays.
  if (doc_ && !doc_->source.empty()) {
    const std::string own = drawing::default_info_path(doc_->source);
    if (file_exists(own)) {
      if (const drawing::InfoRead read = drawing::read_info(own); read.info) {
        const std::string known = drawing::land_category_of(*read.info, lot_);
        // findText gives -1 when the text is absent, and at > 0 also refuses a match with the
        // no-category entry at index 0.
        if (const int at = category_->findText(to_qstring(known)); !known.empty() && at > 0) {
          category_->setCurrentIndex(at);
        }
      }
    }
  }
  form->addRow(QStringLiteral("地目"), category_);
  slivers_ = new QCheckBox(QStringLiteral("0.1 m² 未満の部分や 10 mm 未満の点の間隔を許す"), this);
  form->addRow(QString(), slivers_);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("division_summary"));
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary_->setMinimumWidth(420);
  summary_->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(this);
  // The save button is wired to save alone, not to accept, so a click keeps the dialog open. The
  // dialog closes only when the user then asks to open the saved file.
  save_ = buttons->addButton(QStringLiteral("保存(&S)…"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
  connect(save_, &QPushButton::clicked, this, &DivisionDialog::save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(summary_);
  layout->addWidget(buttons);

  // Every edit divides the lot again at once. These signals are connected after the controls took
  // their initial values, so the constructor's own recompute call is the first.
  for (QLineEdit* e : {first_, second_, area_, names_, prefix_}) {
    connect(e, &QLineEdit::textChanged, this, &DivisionDialog::recompute);
  }
  connect(parts_, &QSpinBox::valueChanged, this, &DivisionDialog::recompute);
  connect(category_, &QComboBox::currentIndexChanged, this, &DivisionDialog::recompute);
  connect(slivers_, &QCheckBox::toggled, this, &DivisionDialog::recompute);
  connect(by_area_, &QRadioButton::toggled, this, &DivisionDialog::recompute);
  connect(mode_, &QComboBox::currentIndexChanged, this, &DivisionDialog::mode_changed);
  // The map reports a point index. An index outside the document's points is ignored, and the name
  // is passed on with blanks trimmed.
  connect(map_, &MapWidget::point_clicked, this, [this](std::size_t point) {
    if (doc_ && point < doc_->model.points.size()) {
      point_picked(to_qstring(std::string(trim_blanks(doc_->model.points[point].name))));
    }
  });
  first_->setFocus();
  overlay_ = new DivisionOverlay(map_);
  // Deleting on finished clears the map as soon as the dialog closes. The QPointer then reads
  // null, so the destructor's delete does nothing; the same holds when the map has already deleted
  // its child.
  connect(this, &QDialog::finished, this, [this] { delete overlay_.data(); });
  recompute();
}

DivisionDialog::~DivisionDialog() { delete overlay_.data(); }

// Mode 2 cuts from a corner and takes only an area, so equal parts are disabled and area mode is
// forced. Forcing it may fire toggled and recompute once before the explicit call.
void DivisionDialog::mode_changed() {
  const bool through = mode_->currentIndex() == 2;
  first_label_->setText(through ? QStringLiteral("角 P") : QStringLiteral("点 P1"));
  second_label_->setText(through ? QStringLiteral("隣の角 Q") : QStringLiteral("点 P2"));
  by_parts_->setEnabled(!through);
  if (through) by_area_->setChecked(true);
  recompute();
}

void DivisionDialog::point_picked(const QString& name) {
  (pick_second_ ? second_ : first_)->setText(name);
  pick_second_ = !pick_second_;
}

division::Request DivisionDialog::request() const {
  division::Request r;
  r.lot = lot_;
  r.mode = mode_->currentIndex() == 0   ? division::Mode::kParallel
           : mode_->currentIndex() == 1 ? division::Mode::kPerpendicular
                                        : division::Mode::kThrough;
  r.first = first_->text().trimmed().toStdString();
  r.second = second_->text().trimmed().toStdString();
  // Only the chosen measure is set. Area text that does not parse becomes 0.0, and the parts count
  // is read only in parts mode.
  if (by_area_->isChecked()) {
    bool ok = false;
    const double area = area_->text().trimmed().toDouble(&ok);
    r.area = ok ? area : 0.0;
  } else {
    r.parts = parts_->value();
  }
  r.names = comma_list(names_->text());
  r.point_prefix = prefix_->text().trimmed().toStdString();
  if (category_->currentIndex() > 0) r.land_category = category_->currentText().toStdString();
  r.allow_slivers = slivers_->isChecked();
  return r;
}

void DivisionDialog::recompute() {
  const division::Request r = request();
  // A request missing a point, or in area mode with an empty area box, gets a prompt instead of a
  // division. An area of 0 from unparsable text still goes on to divide.
  if (!doc_ || !doc_->store || r.first.empty() || r.second.empty() ||
      (r.area && *r.area == 0 && area_->text().trimmed().isEmpty())) {
    result_ = division::Division{};
    result_.error = "点と面積を入れてください";
  } else {
    // A broken boundary has no area to divide: the same check as the drawing's.
    const std::int32_t k = division::parcel_named(*doc_->store, r.lot);
    const std::vector<std::string> faults =
        k != 0 ? drawing::boundary_faults(*doc_->store, {k}) : std::vector<std::string>{};
    if (!faults.empty()) {
      result_ = division::Division{};
      std::string text = "この画地の筆界に誤りがあるため分筆できません:";
      for (const std::string& fault : faults) text += "\n" + fault;
      result_.error = text;
    } else {
      result_ = division::divide(*doc_->store, r);
    }
  }
  save_->setEnabled(!result_.error);
  if (overlay_ != nullptr) overlay_->set(doc_ ? doc_->store.get() : nullptr, &result_);
  summary_->setText(summary());
}

// Lists the area before division, then each piece's area. When a piece has a target, it adds the
// target and the difference, area minus target (100.2 against 100 gives 0.2). When a category is
// chosen, it adds the register's area. New points with north and east follow, then the count of
// points added to neighbours' edges. trimmed drops the last newline.
QString DivisionDialog::summary() const {
  if (result_.error) return to_qstring(*result_.error);
  QString text =
      QStringLiteral("分筆前 %1 m²\n").arg(to_qstring(fmt_fixed(result_.lot_area, 0, 6)));
  for (const division::PieceResult& p : result_.pieces) {
    text +=
        QStringLiteral("%1: %2 m²").arg(to_qstring(p.name), to_qstring(fmt_fixed(p.area, 0, 6)));
    if (p.target > 0) {
      text += QStringLiteral("（目標 %1、差 %2）")
                  .arg(to_qstring(fmt_fixed(p.target, 0, 6)),
                       to_qstring(fmt_fixed(p.area - p.target, 0, 6)));
    }
    if (category_->currentIndex() > 0) {
      text += QStringLiteral(" 地積 %1 m²")
                  .arg(to_qstring(
                      registered_area_text(p.area, category_->currentText().toStdString())));
    }
    text += QLatin1Char('\n');
  }
  for (const division::NewPoint& np : result_.new_points) {
    text += QStringLiteral("新しい点 %1 %2 (%3, %4)\n")
                .arg(np.number)
                .arg(to_qstring(np.name), to_qstring(fmt_fixed(np.at.north, 0, 3)),
                     to_qstring(fmt_fixed(np.at.east, 0, 3)));
  }
  if (!result_.insertions.empty()) {
    text += QStringLiteral("隣接地の辺に加える点 %1 個\n").arg(result_.insertions.size());
  }
  return text.trimmed();
}

void DivisionDialog::save() {
  if (result_.error || !doc_ || !doc_->store) return;
  // Beside the survey, under its name with the division's mark: never the survey itself.
  std::string preset = output_preset(*doc_, "SIM");
  // The mark goes before the last four characters: with a preset of "A.SIM" and lot 12 the name
  // becomes "A_分筆12.SIM". A name of four characters or fewer is left as it is.
  if (preset.size() > 4) preset.insert(preset.size() - 4, "_分筆" + lot_);
  const std::optional<std::string> path = services_.files.choose(FileChoice{
      .filter = kSimaFileFilter, .preset_name = preset, .save = true, .default_suffix = "SIM"});
  if (!path || path->empty()) return;
  // Whether the file existed is read once, before anything is written. It decides the overwrite
  // question, whether earlier marks are read into before, and whether write_together may replace
  // the file.
  const bool existed = file_exists(*path);
  if (existed && !services_.messages.ask_ok_cancel(file_name_of(*path) + kOverwriteQuestion)) {
    return;
  }
  // The drawing of the pieces names the lot they came from: the division is recorded in the
  // information file beside the divided survey, which keeps whatever the user wrote there.
  drawing::DivisionInfoStart start = drawing::division_info_start(*path, doc_->source);
  // Without an information file to record into, its messages are shown joined by newlines and
  // nothing is written.
  if (!start.info) {
    std::string text;
    for (const std::string& message : start.messages) text += (text.empty() ? "" : "\n") + message;
    services_.messages.show(text);
    return;
  }
  SurveyStore divided = division::divided_store(*doc_->store, result_);
  // A division saved before to the same file: marks of the points it moves or renames go.
  std::map<std::string, std::pair<double, double>> before;
  // Point places are read from the file only when it is being overwritten; a new file leaves
  // before empty.
  if (existed) before = division::point_places_in(*path);
  // The file shown with the pieces, every record the division does not change as it was; a
  // survey that came from no file (the clipboard), or from a text the SIMA reader does not take
  // back alike, through the SIMA writer whole.
  std::string bytes;
  std::optional<EditedSurvey> edited;
  // Editing in place needs the survey's own file. When there is none, or the edit reports an
  // error, the whole divided survey goes through the SIMA writer and is encoded as CP932.
  if (!doc_->source.empty()) edited = edited_survey_file(doc_->source, *doc_->store, divided);
  if (edited && !edited->error) {
    bytes = std::move(edited->bytes);
  } else {
    const SimaFileText file = sima_survey_text(divided);
    if (file.error) {
      services_.messages.show(*file.error);
      return;
    }
    bytes = encode_cp932(file.text).bytes;
  }
  drawing::DivisionRecord record;
  record.lot = lot_name_key(lot_);
  record.category = request().land_category;
  for (const division::PieceResult& piece : result_.pieces) record.pieces.push_back(piece.name);
  for (const division::NewPoint& np : result_.new_points) record.new_corners.push_back(np.name);
  record.points_before = std::move(before);
  record.points_after = division::point_places(divided);
  const std::vector<std::string> dropped = drawing::record_division(*start.info, record);
  // The divided survey and its drawing's information are one result: both or neither.
  const auto existing = existed ? file_io::Existing::kReplace : file_io::Existing::kKeep;
  const std::string info_bytes = drawing::info_text(*start.info);
  const std::vector<std::string> failed =
      write_together({whole_file_part(*path, bytes, existing),
                      whole_file_part(start.path, info_bytes, file_io::Existing::kReplace)});
  if (!failed.empty()) {
    std::string text;
    for (const std::string& message : failed) text += (text.empty() ? "" : "\n") + message;
    services_.messages.show(text);
    return;
  }
  std::string saved = file_name_of(*path) + " に保存しました。";
  for (const std::string& message : dropped) saved += "\n" + message;
  if (!dropped.empty()) saved += "\n";
  // Cancel keeps the dialog open. OK closes it first, which deletes the overlay, and then opens
  // the saved file in the window.
  if (services_.messages.ask_ok_cancel(saved + "分筆後のファイルを開きますか？")) {
    accept();
    if (open_saved_) open_saved_(to_qstring(*path));
  }
}

// The selected parcel index must lie inside the shown document's parcels; otherwise only the
// message is shown.
void start_division(ViewerWindow& window, const Services& services) {
  const ShownSurvey shown = window.shown();
  const auto selected = window.map()->options().selected_parcel;
  if (!shown.doc || !shown.doc->store || !selected ||
      *selected >= shown.doc->model.parcels.size()) {
    services.messages.show("分筆する画地を地図か一覧で選んでください");
    return;
  }
  const std::string lot = shown.doc->model.parcels[*selected].label;
  // The dialog is a child of the window, so the window captured by reference outlives it. The
  // dialog is modeless and deletes itself on close.
  auto* dialog = new DivisionDialog(
      shown.doc, lot, window.map(), services,
      [&window](const QString& path) { window.open_path(path); }, &window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

}  // namespace kelvara::viewer
