// Fitting one frame onto another: the three models recovered from synthetic transforms, the
// sense of the rotation, noise, a blunder among a dozen points, and the inputs that cannot fix a
// model.
#include "fitting/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace kelvara::fitting {
namespace {

// A dozen points over a few hundred metres, in a site's own frame (or far out, by offset).
std::vector<Point> site_points(double north0 = 0, double east0 = 0) {
  std::vector<Point> p;
  for (int i = 0; i < 12; ++i) {
    const double r = 80.0 + 37.0 * i;
    const double a = 0.9 * i + 0.3 * (i % 3);
    p.push_back(Point{north0 + r * std::cos(a), east0 + r * std::sin(a)});
  }
  return p;
}

// X = m0·x + m1·y + c, Y = m2·x + m3·y + d.
struct Plain {
  double m0, m1, m2, m3, c, d;
  Point operator()(const Point& p) const {
    return Point{m0 * p.north + m1 * p.east + c, m2 * p.north + m3 * p.east + d};
  }
};

Plain similarity(double degrees, double scale, double c, double d) {
  const double t = degrees * std::numbers::pi / 180;
  const double a = scale * std::cos(t), b = scale * std::sin(t);
  return Plain{a, -b, b, a, c, d};
}

std::vector<Point> moved(const std::vector<Point>& source, const Plain& t) {
  std::vector<Point> out;
  for (const Point& p : source) out.push_back(t(p));
  return out;
}

TEST(Fit, SyntheticTransformsAreRecoveredExactly) {
  struct Case {
    Model model;
    double degrees, scale;
    double north0, east0;  // where the source lies
    double c, d;           // the shift
  };
  const Case cases[] = {
      {Model::kHelmert, 30, 0.9995, 0, 0, -100000, 100000},
      {Model::kHelmert, 120, 1.0005, 1200, -800, 100000, 100000},
      {Model::kHelmert, -150, 1.0002, 0, 0, 100000, -100000},
      {Model::kHelmert, -60, 0.9998, -100000, 50000, -100000, -100000},
      {Model::kRigid, 45, 1, 0, 0, 100000, -100000},
      {Model::kRigid, 135, 1, 100000, 100000, -100000, 100000},
      {Model::kRigid, -135, 1, 0, 0, -100000, -100000},
      {Model::kRigid, -45, 1, 0, 0, 100000, 100000},
      {Model::kAffine, 170, 1.0004, 0, 0, 100000, 100000},
      {Model::kAffine, -10, 0.9996, 100000, -100000, -100000, 100000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(model_key(k.model)) + " " + std::to_string(k.degrees));
    const auto source = site_points(k.north0, k.east0);
    const Plain truth = similarity(k.degrees, k.scale, k.c, k.d);
    const FitOutcome outcome = fit_points(k.model, source, moved(source, truth));
    ASSERT_TRUE(outcome.fit) << outcome.error;
    const Fit& fit = *outcome.fit;
    EXPECT_NEAR(fit.transform.rotation_degrees(), k.degrees, 1e-9);
    EXPECT_NEAR(fit.transform.scale(), k.scale, 1e-9);
    // The shift is the image of the source's origin: for a source a hundred kilometres from its
    // origin, the last bits of the coordinates (1e-11 m) reach it magnified by that distance over
    // the points' spread.
    const double reach = 1e-9 * (1 + std::hypot(k.north0, k.east0) / 1000);
    EXPECT_NEAR(fit.transform.shift().north, k.c, reach);
    EXPECT_NEAR(fit.transform.shift().east, k.d, reach);
    const double m[4] = {truth.m0, truth.m1, truth.m2, truth.m3};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(fit.transform.m[i], m[i], 1e-9);
    EXPECT_EQ(fit.used, 12u);
    EXPECT_EQ(fit.checks(), 0u);
    EXPECT_LT(*fit.sigma0, 1e-9);
    for (const PointFit& p : fit.points) EXPECT_LT(p.v, 1e-9);
    // And back again.
    const Transform back = fit.transform.inverse();
    for (const Point& p : source) {
      EXPECT_NEAR(back.apply(truth(p)).north, p.north, 1e-9);
      EXPECT_NEAR(back.apply(truth(p)).east, p.east, 1e-9);
    }
  }

  // An affine transform that no similarity gives: each axis stretched and sheared apart.
  const auto source = site_points(3000, -2000);
  const Plain shear{1.0003, -0.0201, 0.0198, 0.9994, -100000, 100000};
  const FitOutcome outcome = fit_points(Model::kAffine, source, moved(source, shear));
  ASSERT_TRUE(outcome.fit);
  const Transform& t = outcome.fit->transform;
  EXPECT_NEAR(t.m[0], shear.m0, 1e-12);
  EXPECT_NEAR(t.m[1], shear.m1, 1e-12);
  EXPECT_NEAR(t.m[2], shear.m2, 1e-12);
  EXPECT_NEAR(t.m[3], shear.m3, 1e-12);
  EXPECT_NEAR(t.shift().north, shear.c, 1e-9);
  EXPECT_NEAR(t.shift().east, shear.d, 1e-9);
}

// The rotation grows from the X axis (north) toward the Y axis (east): a point due north of the
// centre in the source lands at the direction angle θ in the target, whatever the quadrant.
TEST(Fit, RotationTurnsFromNorthTowardEast) {
  const std::vector<Point> source = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}};
  for (const double degrees : {40.0, 130.0, -140.0, -50.0, 90.0, 180.0}) {
    SCOPED_TRACE(degrees);
    const double t = degrees * std::numbers::pi / 180;
    // The source's north axis, seen in the target: direction angle θ from north toward east.
    std::vector<Point> target;
    for (const Point& p : source) {
      const double r = std::hypot(p.north, p.east);
      const double angle = std::atan2(p.east, p.north) + t;  // direction angle from north
      target.push_back(Point{5000 + r * std::cos(angle), -7000 + r * std::sin(angle)});
    }
    for (const Model model : {Model::kRigid, Model::kHelmert, Model::kAffine}) {
      const FitOutcome outcome = fit_points(model, source, target);
      ASSERT_TRUE(outcome.fit);
      const double got = outcome.fit->transform.rotation_degrees();
      EXPECT_NEAR(std::remainder(got - degrees, 360.0), 0.0, 1e-9) << model_key(model);
    }
  }
}

TEST(Fit, NoiseOfMillimetresIsRecoveredWithinItsSize) {
  const auto source = site_points(100000, -100000);
  const Plain truth = similarity(-123.4, 1.0003, 100000, 100000);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-0.003, 0.003);
  std::vector<Point> target = moved(source, truth);
  for (Point& p : target) p = Point{p.north + noise(random), p.east + noise(random)};
  for (const Model model : {Model::kHelmert, Model::kAffine}) {
    const FitOutcome outcome = fit_points(model, source, target);
    ASSERT_TRUE(outcome.fit);
    const Fit& fit = *outcome.fit;
    EXPECT_EQ(fit.checks(), 0u);
    EXPECT_LT(*fit.sigma0, 0.004);
    EXPECT_GT(*fit.sigma0, 0.0005);
    for (std::size_t i = 0; i < source.size(); ++i) {
      EXPECT_LT(geometry::distance(fit.points[i].fitted, truth(source[i])), 0.003);
      EXPECT_LT(fit.points[i].v, 0.006);
    }
  }
}

TEST(Fit, OneBlunderAmongADozenIsTheOnlyPointToCheck) {
  const auto source = site_points(-20000, 30000);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(-0.004, 0.004);
  std::vector<Point> errors;
  for (std::size_t i = 0; i < source.size(); ++i) errors.push_back({noise(random), noise(random)});
  for (const std::size_t bad : {0u, 5u, 11u}) {
    SCOPED_TRACE(bad);
    for (const Model model : {Model::kHelmert, Model::kAffine, Model::kRigid}) {
      SCOPED_TRACE(model_key(model));
      const double scale = model == Model::kRigid ? 1.0 : 0.9997;
      std::vector<Point> disturbed = moved(source, similarity(77.7, scale, -100000, 100000));
      for (std::size_t i = 0; i < source.size(); ++i) {
        disturbed[i].north += errors[i].north;
        disturbed[i].east += errors[i].east;
      }
      disturbed[bad].north += 0.12;
      disturbed[bad].east -= 0.07;
      const FitOutcome outcome = fit_points(model, source, disturbed);
      ASSERT_TRUE(outcome.fit);
      const Fit& fit = *outcome.fit;
      EXPECT_EQ(fit.checks(), 1u);
      EXPECT_EQ(fit.points[bad].judgement, Judgement::kCheck);
      for (std::size_t i = 0; i < fit.points.size(); ++i) {
        if (i != bad) {
          EXPECT_LT(fit.points[i].v, fit.points[bad].v);
        }
      }
      // Left out, by the caller or by the settling rounds: the truth comes back.
      std::vector<bool> excluded(source.size(), false);
      excluded[bad] = true;
      const FitOutcome without = fit_points(model, source, disturbed, excluded);
      ASSERT_TRUE(without.fit);
      EXPECT_EQ(without.fit->points[bad].judgement, Judgement::kExcluded);
      EXPECT_EQ(without.fit->used, 11u);
      EXPECT_NEAR(without.fit->transform.rotation_degrees(), 77.7, 0.002);
      if (model != Model::kRigid) {
        EXPECT_NEAR(without.fit->transform.scale(), scale, 2e-5);
      }
      EXPECT_GT(without.fit->points[bad].v, 0.12);
      const SettledFit settled = fit_settled(model, source, disturbed);
      ASSERT_TRUE(settled.outcome.fit);
      EXPECT_EQ(settled.left_out, std::vector<std::size_t>{bad});
      EXPECT_EQ(settled.outcome.fit->checks(), 0u);
    }
  }
}

TEST(Fit, InputsThatCannotFixTheModelAreRefused) {
  const std::vector<Point> line = {{0, 0}, {10, 10}, {20, 20}, {35, 35}};
  const std::vector<Point> one_place = {{5, 5}, {5, 5}, {5, 5}};
  struct Case {
    Model model;
    std::vector<Point> source;
    std::vector<bool> excluded;
    const char* says;
  };
  const Case cases[] = {
      {Model::kHelmert, {{0, 0}}, {}, "2 点以上必要"},
      {Model::kRigid, {{0, 0}, {5, 5}}, {false, true}, "2 点以上必要"},
      {Model::kAffine, {{0, 0}, {5, 1}}, {}, "3 点以上必要"},
      {Model::kAffine, line, {}, "一直線上"},
      {Model::kHelmert, one_place, {}, "同じ位置"},
      {Model::kHelmert, {{0, 0}, {NAN, 1}, {4, 4}}, {}, "使えない値"},
      {Model::kHelmert, {{0, 0}, {1e300, 1}, {4, 4}}, {}, "使えない値"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    std::vector<Point> target;
    for (const Point& p : k.source) target.push_back(Point{p.north + 1, p.east + 2});
    const FitOutcome outcome = fit_points(k.model, k.source, target, k.excluded);
    EXPECT_FALSE(outcome.fit);
    EXPECT_NE(outcome.error.find(k.says), std::string::npos) << outcome.error;
  }
  // Targets that would fold the source onto a point or a line (the same point named everywhere
  // in the target file) give no transform: applied, it would crush the survey.
  const std::vector<Point> spread = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  for (const Model model : {Model::kHelmert, Model::kAffine}) {
    const FitOutcome onto_one = fit_points(model, spread, {{7, 7}, {7, 7}, {7, 7}, {7, 7}});
    EXPECT_FALSE(onto_one.fit) << model_key(model);
    EXPECT_NE(onto_one.error.find("変換先"), std::string::npos) << onto_one.error;
  }
  const FitOutcome onto_line =
      fit_points(Model::kAffine, spread, {{0, 0}, {10, 10}, {5, 5}, {15, 15}});
  EXPECT_FALSE(onto_line.fit);
  EXPECT_NE(onto_line.error.find("変換先"), std::string::npos) << onto_line.error;
  // Points on a line fix a similarity, with a word when they are fewer than four.
  const FitOutcome helmert =
      fit_points(Model::kHelmert, {line[0], line[1], line[2]}, {{1, 1}, {11, 11}, {21, 21}});
  ASSERT_TRUE(helmert.fit);
  EXPECT_EQ(helmert.warnings.size(), 1u);
  EXPECT_FALSE(helmert.fit->points[0].left_out_residual);  // no redundancy left to judge by
  // Exactly as many equations as unknowns: no standard deviation at all.
  const FitOutcome exact =
      fit_points(Model::kAffine, {{0, 0}, {10, 0}, {0, 10}}, {{1, 1}, {11, 1}, {1, 11.5}});
  ASSERT_TRUE(exact.fit);
  EXPECT_FALSE(exact.fit->sigma0);
}

// A target that is the source's mirror image (X and Y swapped, one axis turned) matches no
// rotation: rigid and Helmert refuse it; an affine fit, asked for on purpose, is made and named
// a mirror. Two points and points on one line are matched by a reflection and a rotation alike,
// and so are no mirror.
TEST(Fit, AMirrorImageIsRefusedByASimilarityAndNamedByTheAffine) {
  const std::vector<Point> source = site_points(1000, -2000);
  const Plain swap{0, 1, 1, 0, 500, 300};         // X = y, Y = x
  const Plain flip{-1.0002, 0, 0, 1.0002, 0, 0};  // north turned over
  for (const Plain& mirror : {swap, flip}) {
    const std::vector<Point> target = moved(source, mirror);
    for (const Model model : {Model::kRigid, Model::kHelmert}) {
      const FitOutcome outcome = fit_points(model, source, target);
      EXPECT_FALSE(outcome.fit) << model_key(model);
      EXPECT_NE(outcome.error.find("鏡像"), std::string::npos) << outcome.error;
    }
    const FitOutcome affine = fit_points(Model::kAffine, source, target);
    ASSERT_TRUE(affine.fit);
    EXPECT_TRUE(affine.fit->transform.mirrored());
    EXPECT_EQ(transform_label(affine.fit->transform), "アフィン変換（鏡像）");
    ASSERT_FALSE(affine.warnings.empty());
    EXPECT_NE(affine.warnings.front().find("鏡像"), std::string::npos);
  }
  // The same points turned and scaled are no mirror, for any model.
  const std::vector<Point> turned = moved(source, similarity(-123.456, 0.9998, 10, 20));
  for (const Model model : {Model::kRigid, Model::kHelmert, Model::kAffine}) {
    const FitOutcome outcome = fit_points(model, source, turned);
    ASSERT_TRUE(outcome.fit) << outcome.error;
    EXPECT_FALSE(outcome.fit->transform.mirrored());
    EXPECT_EQ(transform_label(outcome.fit->transform), model_label(model));
  }
  // Two points, or points on one line, swapped: a reflection fits no better than a turn.
  const std::vector<Point> two = {{0, 0}, {3, 40}};
  EXPECT_TRUE(fit_points(Model::kHelmert, two, moved(two, swap)).fit);
  const std::vector<Point> line = {{0, 0}, {10, 10}, {20, 20}, {35, 35}};
  EXPECT_TRUE(fit_points(Model::kRigid, line, moved(line, flip)).fit);
}

}  // namespace
}  // namespace kelvara::fitting
