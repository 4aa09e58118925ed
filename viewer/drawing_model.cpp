/*
 * Builds the DrawingModel the viewer draws from a loaded SurveyStore. The load messages become
 * notes first. Each point with a coordinate then becomes a PointMark, and each parcel in list
 * order becomes a ParcelShape with one ring of coordinates. Label places come last. The order
 * matters: parcels look their boundary points up through point_slot, which add_points fills.
 * Points and parcels that cannot be drawn stay in the model, flagged and described in a note, with
 * NoteKind capping each kind of note and closing it with a count.
 */
#include "viewer/drawing_model.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "core/parcel_list.h"
#include "geometry/ring.h"

namespace kelvara::viewer {
namespace {

// Notes of one kind beyond this many are counted in one closing line, so that a damaged file
// of half a million bad records still opens at once with a list a person can read.
constexpr std::size_t kNotesPerKind = 500;

bool drawable(double v) { return geometry::usable_coordinate(v); }

std::string coordinate_text(double v) {
  // Infinities keep their sign and any other non-finite value reads NaN, so the note shows plainly
  // why the point cannot be drawn.
  if (!std::isfinite(v)) return v > 0 ? "+∞" : (v < 0 ? "-∞" : "NaN");
  return plain_number_text(v);
}

// Collects notes of one kind and closes with a count of those left out.
class NoteKind {
 public:
  NoteKind(std::vector<ViewerNote>& notes, Severity severity, std::string more_text)
      : notes_(notes), severity_(severity), more_text_(std::move(more_text)) {}
  NoteKind(const NoteKind&) = delete;
  NoteKind& operator=(const NoteKind&) = delete;
  // The count line is written when the collector leaves scope, so it lands right after the notes
  // of that kind.
  ~NoteKind() {
    if (left_out_ > 0) {
      notes_.push_back(ViewerNote{
          severity_, "ほか " + std::to_string(left_out_) + " 件の" + more_text_, std::nullopt, {}});
    }
  }
  void add(std::string text, std::optional<geometry::Point> at = std::nullopt,
           std::vector<std::int32_t> parcels = {}) {
    // The post-increment keeps the first 500 notes: the 501st call finds count_ equal to 500 and
    // is only counted.
    if (count_++ >= kNotesPerKind) {
      ++left_out_;
      return;
    }
    notes_.push_back(ViewerNote{severity_, std::move(text), at, std::move(parcels)});
  }

 private:
  std::vector<ViewerNote>& notes_;
  Severity severity_;
  std::string more_text_;
  std::size_t count_ = 0;
  std::size_t left_out_ = 0;
};

void add_points(const SurveyStore& store, DrawingModel& model) {
  NoteKind bad(model.notes, Severity::kError, "描けない座標の点");
  // Slots are indexed by point number through idx. A -1 marks a number with no mark, which
  // point_index reports as none.
  model.point_slot.assign(SurveyStore::idx(store.max_point_no) + 1, -1);
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    // Points without coordinates get no mark, but undrawable ones do, so a parcel can still find
    // them and see that they cannot be drawn.
    if (store.pt_state[i] == kNoCoordinate) continue;
    PointMark mark;
    mark.number = p;
    mark.name = store.pt_name[i];
    mark.at = store.point(p);
    mark.boundary = store.pt_state[i] != kLoaded;
    mark.drawable = drawable(mark.at.north) && drawable(mark.at.east);
    if (mark.drawable) {
      // Only drawable points widen the bounds, so one unusable coordinate cannot stretch the
      // model's extent.
      model.bounds.add(mark.at);
    } else {
      bad.add("点 " + std::to_string(p) + "（" + std::string(trim_blanks(mark.name)) +
              "）は座標 X " + coordinate_text(mark.at.north) + "、Y " +
              coordinate_text(mark.at.east) + " が描ける範囲にないため表示しません");
    }
    model.point_slot[i] = static_cast<std::int32_t>(model.points.size());
    model.points.push_back(std::move(mark));
  }
}

void add_parcels(const SurveyStore& store, DrawingModel& model) {
  NoteKind undrawable(model.notes, Severity::kError, "描けない画地");
  // Collectors are destroyed in reverse order, so the count line for thin parcels comes before the
  // one for undrawable parcels.
  NoteKind thin(model.notes, Severity::kWarning, "面にならない画地");
  model.parcels.reserve(SurveyStore::idx(store.parcel_count));
  model.ring_start.reserve(SurveyStore::idx(store.parcel_count) + 1);
  std::vector<std::int32_t> seen;
  for (std::int32_t n = 1; n <= store.parcel_count; ++n) {
    // parcel_at maps list row n to the store's parcel index, so parcels come in list order and
    // list_row is just n - 1.
    const std::int32_t k = parcel_at(store, n);
    const auto ki = SurveyStore::idx(k);
    ParcelShape shape;
    shape.store_index = k;
    shape.list_row = n - 1;
    shape.label = std::string(trim_blanks(store.parcel_label[ki]));
    shape.area = store.parcel_area[ki];
    shape.area_text = std::string(trim_blanks(fmt_fixed(shape.area, 0, store.area_digits)));
    const auto index = static_cast<std::int32_t>(model.parcels.size());
    // One ring a parcel, empty for a parcel without points, so that parcel i owns ring i.
    shape.first_ring = model.parcels.size();
    shape.rings = 1;

    bool all_drawable = true;
    for (const std::int32_t p : store.boundary(k)) {
      const auto slot = model.point_index(p);
      // A number without a mark still pushes a zero point, so the ring keeps one coordinate per
      // boundary number, but it makes the parcel undrawable.
      const geometry::Point at = slot ? model.points[*slot].at : geometry::Point{};
      all_drawable = all_drawable && slot && model.points[*slot].drawable;
      shape.ring.push_back(p);
      model.ring_xy.push_back(at);
    }
    model.end_ring();
    // seen is a sorted copy reused across parcels. A ring 1,2,3,1 gives 3 distinct points.
    seen = shape.ring;
    std::sort(seen.begin(), seen.end());
    shape.distinct_points =
        static_cast<std::int32_t>(std::unique(seen.begin(), seen.end()) - seen.begin());

    const std::string name = "画地「" + shape.label + "」";
    const std::span<const geometry::Point> ring = model.ring_of(SurveyStore::idx(index));
    // A parcel with no points, or with any undrawable point, gets a note without a place; only a
    // drawable parcel gets bounds and a perimeter.
    if (shape.ring.empty()) {
      undrawable.add(name + "は境界点がないため描けません", std::nullopt, {index});
    } else if (!all_drawable) {
      undrawable.add(name + "は描けない座標の境界点を含むため描けません", std::nullopt, {index});
    } else {
      shape.drawable = true;
      for (const geometry::Point& p : ring) shape.bounds.add(p);
      shape.perimeter = perimeter(ring);
      // A parcel of fewer than three distinct points is still drawn, as a line, and its note is
      // placed at the centre of its bounds.
      if (shape.distinct_points < 3) {
        thin.add(name + "は境界点が " + std::to_string(shape.distinct_points) +
                     " 点しかなく、面になりません（線で表示します）",
                 shape.bounds.centre(), {index});
      }
    }
    model.parcels.push_back(std::move(shape));
  }
}

// The label points, the bulk of the work for a large survey, as every layer places them. A
// parcel of fewer than three distinct points is a line: no label fits beside it.
void add_label_points(DrawingModel& model) {
  place_labels(model);
  for (ParcelShape& shape : model.parcels) {
    // label_room is cleared after place_labels, overriding whatever room it found beside a line.
    if (shape.distinct_points < 3) shape.label_room = 0;
  }
}

}  // namespace

std::optional<std::size_t> DrawingModel::point_index(std::int32_t number) const {
  // Negative numbers and numbers past the largest point give none instead of indexing out of
  // range.
  if (number < 0 || SurveyStore::idx(number) >= point_slot.size()) return std::nullopt;
  const std::int32_t slot = point_slot[SurveyStore::idx(number)];
  if (slot < 0) return std::nullopt;
  return SurveyStore::idx(slot);
}

std::size_t DrawingModel::drawable_points() const {
  return static_cast<std::size_t>(
      std::count_if(points.begin(), points.end(), [](const PointMark& p) { return p.drawable; }));
}

DrawingModel build_drawing_model(const SurveyStore& store, const std::string& title,
                                 const std::vector<std::string>& load_messages) {
  DrawingModel model;
  model.title = title;
  {
    // The braces end this collector before add_points runs, so the count of dropped load messages
    // comes before any point note.
    NoteKind said(model.notes, Severity::kWarning, "読み込み時のメッセージ");
    for (const std::string& text : load_messages) said.add(text);
  }
  add_points(store, model);
  add_parcels(store, model);
  add_label_points(model);
  return model;
}

// One line for the title, then one per parcel with its label, area text and ring numbers, then one
// per point with its number, name and coordinates.
std::string model_summary(const DrawingModel& model) {
  std::string text = "title " + model.title + "\n";
  for (const ParcelShape& parcel : model.parcels) {
    text += "parcel " + parcel.label + " " + parcel.area_text;
    for (const std::int32_t p : parcel.ring) text += " " + std::to_string(p);
    text += "\n";
  }
  for (const PointMark& point : model.points) {
    text += "point " + std::to_string(point.number) + " " + point.name + " " +
            plain_number_text(point.at.north) + " " + plain_number_text(point.at.east) + "\n";
  }
  return text;
}

}  // namespace kelvara::viewer
