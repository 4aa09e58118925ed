#include "fitting/fit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace kelvara::fitting {
namespace {

// The sums a fit is made from, of coordinates taken about a reference place near the points
// (so that a hundred kilometres of offset does not eat the millimetres). Kept as sums so that
// the fit without one point is the sums less that point's terms: every point's leave-one-out
// fit costs a few operations instead of a fit of its own.
struct Sums {
  double n = 0;
  double sx = 0, sy = 0, tx = 0, ty = 0;      // source x, y; target X, Y
  double sxx = 0, sxy = 0, syy = 0;           // source moments
  double sxX = 0, sxY = 0, syX = 0, syY = 0;  // cross moments
  double sXX = 0, sXY = 0, sYY = 0;           // target moments

  void add(double x, double y, double X, double Y, double w) {
    n += w;
    sx += w * x;
    sy += w * y;
    tx += w * X;
    ty += w * Y;
    sxx += w * x * x;
    sxy += w * x * y;
    syy += w * y * y;
    sxX += w * x * X;
    sxY += w * x * Y;
    syX += w * y * X;
    syY += w * y * Y;
    sXX += w * X * X;
    sXY += w * X * Y;
    sYY += w * Y * Y;
  }
};

// A fit from sums: the linear part, the centres (about the references) and the residual sum.
struct SumFit {
  bool ok = false;
  double m[4] = {1, 0, 0, 1};
  double mx = 0, my = 0, mX = 0, mY = 0;
  double rss = 0;
};

// Below these the points cannot fix the model: all at one place (their spread under a
// micrometre), or for the affine model on one line (the narrow axis of their spread under a
// ten-thousandth of the wide one).
constexpr double kLeastSpread = 1e-12;  // m² a point
constexpr double kFlatness = 1e-8;      // ratio of the spread's two axes, squared

// The target's points must spread as well: a transform onto one place (or, affine, onto one
// line) would crush whatever it is applied to.
// A mirror image (the target's points a reflection of the source's, X and Y swapped) cannot be
// fitted by a rigid or Helmert transform, yet their least squares give one: a shrunken map
// turned about its centre, which matches nothing. So these models refuse targets that the
// best reflection fits better than the best rotation.
enum class Degenerate { kNone, kOnePlace, kOneLine, kTargetOnePlace, kTargetOneLine, kMirror };

// How much better a reflection must match than a rotation to be taken as a mirror image: two
// points, or points on one line, match both alike (up to the arithmetic's last digits).
constexpr double kMirrorMargin = 1e-9;

Degenerate solve(Model model, const Sums& s, SumFit& f) {
  const double n = s.n;
  f.mx = s.sx / n;
  f.my = s.sy / n;
  f.mX = s.tx / n;
  f.mY = s.ty / n;
  const double cxx = s.sxx - n * f.mx * f.mx;
  const double cxy = s.sxy - n * f.mx * f.my;
  const double cyy = s.syy - n * f.my * f.my;
  const double cxX = s.sxX - n * f.mx * f.mX;
  const double cxY = s.sxY - n * f.mx * f.mY;
  const double cyX = s.syX - n * f.my * f.mX;
  const double cyY = s.syY - n * f.my * f.mY;
  const double cXX = s.sXX - n * f.mX * f.mX;
  const double cYY = s.sYY - n * f.mY * f.mY;
  const double cXY = s.sXY - n * f.mX * f.mY;
  const double spread = cxx + cyy;
  if (!(spread > kLeastSpread * n)) return Degenerate::kOnePlace;
  const double target_spread = cXX + cYY;
  if (!(target_spread > kLeastSpread * n)) return Degenerate::kTargetOnePlace;
  if (model == Model::kAffine &&
      !(cXX * cYY - cXY * cXY > kFlatness * target_spread * target_spread))
    return Degenerate::kTargetOneLine;
  if (model != Model::kAffine) {
    // The match of the best rotation and of the best reflection (each √(a²+b²)·spread).
    const double turned = std::hypot(cxX + cyY, cxY - cyX);
    const double reflected = std::hypot(cxX - cyY, cxY + cyX);
    if (reflected > turned * (1 + kMirrorMargin) + kLeastSpread * n) return Degenerate::kMirror;
  }
  double* m = f.m;
  switch (model) {
    case Model::kRigid: {
      const double theta = std::atan2(cxY - cyX, cxX + cyY);
      m[0] = std::cos(theta);
      m[1] = -std::sin(theta);
      m[2] = std::sin(theta);
      m[3] = std::cos(theta);
      break;
    }
    case Model::kHelmert: {
      const double a = (cxX + cyY) / spread;
      const double b = (cxY - cyX) / spread;
      m[0] = a;
      m[1] = -b;
      m[2] = b;
      m[3] = a;
      break;
    }
    case Model::kAffine: {
      const double det = cxx * cyy - cxy * cxy;
      if (!(det > kFlatness * spread * spread)) return Degenerate::kOneLine;
      m[0] = (cxX * cyy - cyX * cxy) / det;
      m[1] = (cyX * cxx - cxX * cxy) / det;
      m[2] = (cxY * cyy - cyY * cxy) / det;
      m[3] = (cyY * cxx - cxY * cxy) / det;
      break;
    }
  }
  const double cross = m[0] * cxX + m[1] * cyX + m[2] * cxY + m[3] * cyY;
  const double image = (m[0] * m[0] + m[2] * m[2]) * cxx + 2 * (m[0] * m[1] + m[2] * m[3]) * cxy +
                       (m[1] * m[1] + m[3] * m[3]) * cyy;
  f.rss = std::max(0.0, cXX + cYY - 2 * cross + image);
  f.ok = true;
  return Degenerate::kNone;
}

std::string count_text(std::size_t n) { return std::to_string(n); }

}  // namespace

std::optional<Model> model_named(std::string_view name) {
  if (name == "rigid") return Model::kRigid;
  if (name == "helmert") return Model::kHelmert;
  if (name == "affine") return Model::kAffine;
  return std::nullopt;
}

const char* model_key(Model model) {
  switch (model) {
    case Model::kRigid:
      return "rigid";
    case Model::kHelmert:
      return "helmert";
    case Model::kAffine:
      return "affine";
  }
  return "";
}

const char* model_label(Model model) {
  switch (model) {
    case Model::kRigid:
      return "剛体変換";
    case Model::kHelmert:
      return "ヘルマート変換";
    case Model::kAffine:
      return "アフィン変換";
  }
  return "";
}

int unknowns(Model model) {
  switch (model) {
    case Model::kRigid:
      return 3;
    case Model::kHelmert:
      return 4;
    case Model::kAffine:
      return 6;
  }
  return 0;
}

std::size_t minimum_points(Model model) { return model == Model::kAffine ? 3 : 2; }

Point Transform::apply(const Point& p) const {
  const double x = p.north - source_centre.north;
  const double y = p.east - source_centre.east;
  return Point{target_centre.north + m[0] * x + m[1] * y, target_centre.east + m[2] * x + m[3] * y};
}

Transform Transform::inverse() const {
  Transform t;
  t.model = model;
  t.source_centre = target_centre;
  t.target_centre = source_centre;
  const double det = m[0] * m[3] - m[1] * m[2];
  t.m[0] = m[3] / det;
  t.m[1] = -m[1] / det;
  t.m[2] = -m[2] / det;
  t.m[3] = m[0] / det;
  return t;
}

Point Transform::shift() const {
  // The image of the source's origin, taken about the centres.
  return Point{target_centre.north - m[0] * source_centre.north - m[1] * source_centre.east,
               target_centre.east - m[2] * source_centre.north - m[3] * source_centre.east};
}

double Transform::scale() const {
  const double a = (m[0] + m[3]) / 2;
  const double b = (m[2] - m[1]) / 2;
  return model == Model::kAffine ? std::hypot(a, b) : std::hypot(m[0], m[2]);
}

double Transform::rotation_degrees() const {
  const double a = model == Model::kAffine ? (m[0] + m[3]) / 2 : m[0];
  const double b = model == Model::kAffine ? (m[2] - m[1]) / 2 : m[2];
  return std::atan2(b, a) * 180.0 / std::numbers::pi;
}

bool Transform::mirrored() const { return m[0] * m[3] - m[1] * m[2] < 0; }

std::string transform_label(const Transform& t) {
  return std::string(model_label(t.model)) + (t.mirrored() ? "（鏡像）" : "");
}

const char* judgement_label(Judgement judgement) {
  switch (judgement) {
    case Judgement::kUsed:
      return "使用";
    case Judgement::kExcluded:
      return "除外";
    case Judgement::kCheck:
      return "要確認";
  }
  return "";
}

std::size_t Fit::checks() const {
  return static_cast<std::size_t>(
      std::count_if(points.begin(), points.end(),
                    [](const PointFit& p) { return p.judgement == Judgement::kCheck; }));
}

FitOutcome fit_points(Model model, const std::vector<Point>& source,
                      const std::vector<Point>& target, const std::vector<bool>& excluded) {
  FitOutcome outcome;
  const std::size_t count = std::min(source.size(), target.size());
  const auto used = [&](std::size_t i) { return i >= excluded.size() || !excluded[i]; };
  std::size_t n = 0;
  Point ref_source, ref_target;
  for (std::size_t i = 0; i < count; ++i) {
    if (!geometry::usable(source[i]) || !geometry::usable(target[i])) {
      outcome.error = "座標が使えない値の点があります（" + std::to_string(i + 1) + " 点目）";
      return outcome;
    }
    if (!used(i)) continue;
    ++n;
    ref_source.north += (source[i].north - ref_source.north) / static_cast<double>(n);
    ref_source.east += (source[i].east - ref_source.east) / static_cast<double>(n);
    ref_target.north += (target[i].north - ref_target.north) / static_cast<double>(n);
    ref_target.east += (target[i].east - ref_target.east) / static_cast<double>(n);
  }
  const std::size_t least = minimum_points(model);
  if (n < least) {
    outcome.error = std::string(model_label(model)) + "には共通点が " + count_text(least) +
                    " 点以上必要です（使える共通点は " + count_text(n) + " 点）";
    return outcome;
  }
  // Each point's terms about the references, kept for taking them out again.
  Sums all;
  const auto terms = [&](std::size_t i, Sums& s, double w) {
    s.add(source[i].north - ref_source.north, source[i].east - ref_source.east,
          target[i].north - ref_target.north, target[i].east - ref_target.east, w);
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (used(i)) terms(i, all, 1.0);
  }
  SumFit whole;
  switch (solve(model, all, whole)) {
    case Degenerate::kOnePlace:
      outcome.error = "共通点がすべて同じ位置にあるため、変換を決められません";
      return outcome;
    case Degenerate::kOneLine:
      outcome.error = "共通点が一直線上に並んでいるため、アフィン変換を決められません";
      return outcome;
    case Degenerate::kTargetOnePlace:
      outcome.error = "変換先の共通点がすべて同じ位置にあるため、変換を決められません";
      return outcome;
    case Degenerate::kTargetOneLine:
      outcome.error = "変換先の共通点が一直線上に並んでいるため、アフィン変換を決められません";
      return outcome;
    case Degenerate::kMirror:
      outcome.error = "変換先の共通点が変換元の鏡像になっています（X と Y の入れ替わりなど）。" +
                      std::string(model_label(model)) + "では鏡像を合わせられません";
      return outcome;
    case Degenerate::kNone:
      break;
  }
  Fit fit;
  Transform& t = fit.transform;
  t.model = model;
  t.source_centre = Point{ref_source.north + whole.mx, ref_source.east + whole.my};
  t.target_centre = Point{ref_target.north + whole.mX, ref_target.east + whole.mY};
  std::copy(std::begin(whole.m), std::end(whole.m), std::begin(t.m));
  fit.used = n;
  const int u = unknowns(model);
  const double redundancy = 2.0 * static_cast<double>(n) - u;
  double sum_squares = 0;
  fit.points.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    PointFit& p = fit.points[i];
    p.fitted = t.apply(source[i]);
    p.v_north = target[i].north - p.fitted.north;
    p.v_east = target[i].east - p.fitted.east;
    p.v = std::hypot(p.v_north, p.v_east);
    if (used(i)) {
      sum_squares += p.v * p.v;
    } else {
      p.judgement = Judgement::kExcluded;
    }
  }
  if (redundancy > 0) fit.sigma0 = std::sqrt(sum_squares / redundancy);

  // Each used point against the fit of the others, where that fit has redundancy of its own.
  if (redundancy - 2 > 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!used(i)) continue;
      Sums others = all;
      terms(i, others, -1.0);
      SumFit f;
      if (solve(model, others, f) != Degenerate::kNone) continue;
      const double x = source[i].north - ref_source.north - f.mx;
      const double y = source[i].east - ref_source.east - f.my;
      const double dn = target[i].north - ref_target.north - f.mX - (f.m[0] * x + f.m[1] * y);
      const double de = target[i].east - ref_target.east - f.mY - (f.m[2] * x + f.m[3] * y);
      const double miss = std::hypot(dn, de);
      PointFit& p = fit.points[i];
      p.left_out_residual = miss;
      const double sigma = std::sqrt(f.rss / (redundancy - 2));
      if (miss > kCheckSigmas * sigma && miss > kCheckFloor) p.judgement = Judgement::kCheck;
    }
  }
  if (t.mirrored()) {
    outcome.warnings.push_back(
        "アフィン変換が鏡像です（行列式が負）。変換先の X と Y "
        "が入れ替わっていないか確かめてください");
  }
  if (n < kAdvisedPoints) {
    outcome.warnings.push_back("共通点が " + count_text(n) + " 点しかありません。" +
                               count_text(kAdvisedPoints) +
                               " 点以上あれば各点を他の点による変換で確かめられます");
  }
  outcome.fit = std::move(fit);
  return outcome;
}

SettledFit fit_settled(Model model, const std::vector<Point>& source,
                       const std::vector<Point>& target, std::vector<bool> excluded) {
  SettledFit settled;
  excluded.resize(std::min(source.size(), target.size()), false);
  while (true) {
    ++settled.rounds;
    settled.outcome = fit_points(model, source, target, excluded);
    if (!settled.outcome.fit) return settled;
    const Fit& fit = *settled.outcome.fit;
    // One point a round, the one that misses the others' fit the most: a disturbed point pulls
    // the fits of its neighbours' leave-one-out too, and they come right once it is out.
    std::optional<std::size_t> worst;
    for (std::size_t i = 0; i < fit.points.size(); ++i) {
      const PointFit& p = fit.points[i];
      if (p.judgement != Judgement::kCheck) continue;
      if (!worst || *p.left_out_residual > *fit.points[*worst].left_out_residual) worst = i;
    }
    if (!worst || fit.used <= minimum_points(model) + 1 ||
        2 * (settled.left_out.size() + 1) > excluded.size())
      return settled;
    excluded[*worst] = true;
    settled.left_out.push_back(*worst);
  }
}

std::string fixed(double value, int decimals) {
  std::array<char, 64> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                          std::chars_format::fixed, decimals);
  if (error != std::errc{}) return "";
  std::string out(text.data(), end);
  // No minus before a figure that shows as nought.
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string scale_text(double scale) { return fixed(scale, 9); }
std::string rotation_text(double degrees) { return fixed(degrees, 8); }
std::string metres_text(double metres) { return fixed(metres, 3); }

}  // namespace kelvara::fitting
