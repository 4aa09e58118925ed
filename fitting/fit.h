#pragma once
// Fitting one frame onto another through points known in both: a survey measured from a site's
// own origin brought into the plane rectangular system, or an old map in an arbitrary system laid
// onto a survey. Three models, each found by least squares on coordinates taken about their
// centres (so that plane coordinates of a hundred kilometres lose nothing):
//
//   rigid    X = x·cosθ − y·sinθ + c,  Y = x·sinθ + y·cosθ + d       (3: θ, c, d)
//   Helmert  X = a·x − b·y + c,        Y = b·x + a·y + d             (4: scale √(a²+b²), θ =
//   atan2(b, a)) affine   X = a·x + b·y + c,        Y = d·x + e·y + f             (6)
//
// x, X are the northing (a survey's X), y, Y the easting. θ is positive from the X axis toward
// the Y axis: the sense in which a surveyor's direction angles grow (clockwise on a drawing with
// north up), the counter-clockwise sense of the X–Y plane read with X as its first axis.
//
// A fit is judged point by point. Each point's residual (target less fitted) tells how far it
// sits from the others' consensus; but one disturbed point drags the fit towards itself and
// spreads its error over all. So each point is also compared with the fit made without it, and
// marked for checking (要確認) when it misses that fit by more than three times that fit's
// standard deviation and by more than 2 cm.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/point.h"

namespace kelvara::fitting {

using geometry::Point;

enum class Model { kRigid, kHelmert, kAffine };

// "rigid", "helmert", "affine" (as the command line names them).
std::optional<Model> model_named(std::string_view name);
const char* model_key(Model model);
// The name a surveyor reads: 剛体変換, ヘルマート変換, アフィン変換.
const char* model_label(Model model);
// Unknowns of the model: 3, 4, 6.
int unknowns(Model model);
// The fewest points that fix the model: 2, 2, 3.
std::size_t minimum_points(Model model);
// Below this many points a fit has too little redundancy to judge its points.
inline constexpr std::size_t kAdvisedPoints = 4;

// A point missing the fit made without it by more than this many of that fit's standard
// deviations and by more than kCheckFloor metres is marked 要確認.
inline constexpr double kCheckSigmas = 3.0;
inline constexpr double kCheckFloor = 0.02;

// A transform in its centred form: target = target_centre + M·(source − source_centre).
struct Transform {
  Model model = Model::kHelmert;
  Point source_centre;
  Point target_centre;
  // M acting on (north, east): m[0] m[1] / m[2] m[3].
  double m[4] = {1, 0, 0, 1};

  Point apply(const Point& p) const;
  Transform inverse() const;
  // The shift of the plain form X = m0·x + m1·y + c, Y = m2·x + m3·y + d: (c, d).
  Point shift() const;
  // Helmert and rigid: the scale and rotation of the model. Affine: of the nearest similarity
  // (the mean of its two axes' turns and stretches).
  double scale() const;
  double rotation_degrees() const;
  // Whether the transform turns the plane over (a negative determinant): the target is a
  // mirror image (鏡像) of the source. Only an affine fit can be one; rigid and Helmert fits of
  // a mirror image are refused.
  bool mirrored() const;
};

// The model's name as a surveyor reads it, with （鏡像） after it for a mirrored transform.
std::string transform_label(const Transform& t);

enum class Judgement {
  kUsed,      // 使用
  kExcluded,  // 除外: left out by the caller
  kCheck,     // 要確認: used, but far from the fit made without it
};
const char* judgement_label(Judgement judgement);

struct PointFit {
  Point fitted;                           // the source point through the transform
  double v_north = 0, v_east = 0, v = 0;  // target less fitted, and its length
  Judgement judgement = Judgement::kUsed;
  // Target less the point through the fit made without it (used points, when that fit exists
  // and has redundancy).
  std::optional<double> left_out_residual;
};

struct Fit {
  Transform transform;
  std::size_t used = 0;
  std::optional<double> sigma0;  // √(Σv²/(2n − u)) over the used points; none without redundancy
  std::vector<PointFit> points;  // one per input pair, in order
  std::size_t checks() const;    // the points marked 要確認
};

struct FitOutcome {
  std::optional<Fit> fit;
  std::string error;  // why there is no fit
  std::vector<std::string> warnings;
};

// Fits target ≈ T(source) on the pairs not excluded (excluded may be empty: none). Refused
// with a message: fewer used pairs than the model needs, coordinates that are not usable, all
// points at one place, (affine) points on one line, or (rigid, Helmert) a target that is a
// mirror image of the source. A mirrored affine fit is made, marked and warned of.
FitOutcome fit_points(Model model, const std::vector<Point>& source,
                      const std::vector<Point>& target, const std::vector<bool>& excluded = {});

// Fits, leaves out every point marked 要確認 and fits again, until no point is marked or no
// more can be left out (the model's minimum, or a round that would leave out half). The points
// left out this way are kExcluded in the result, and counted in left_out.
struct SettledFit {
  FitOutcome outcome;
  std::vector<std::size_t> left_out;  // indices of the pairs the rounds left out
  int rounds = 0;
};
SettledFit fit_settled(Model model, const std::vector<Point>& source,
                       const std::vector<Point>& target, std::vector<bool> excluded = {});

// Figures as the outputs write them, rounded to the nearest at that many decimals.
std::string fixed(double value, int decimals);
std::string scale_text(double scale);       // 9 decimals
std::string rotation_text(double degrees);  // decimal degrees, 8 decimals
std::string metres_text(double metres);     // 3 decimals

}  // namespace kelvara::fitting
