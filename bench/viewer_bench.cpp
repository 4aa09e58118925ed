// Benchmark of the plot viewer on one file: opening it (read, load, drawing model), the
// spatial index and the first drawing of the whole survey, then frame times for drawing at
// several zooms and while panning, on an image the size of a large window. Run by
// scripts/bench.sh; not a test.
//   viewer_bench FILE.SIM [repeats]
#include <sys/resource.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/qt/qt_services.h"
#include "viewer/document.h"
#include "viewer/qt/image_render.h"
#include "viewer/qt/map_painter.h"
#include "viewer/spatial_index.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of the process, user and system: on a busy machine the wall time also
// counts other programs' turns.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto s = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: viewer_bench FILE.SIM [repeats]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  kelvara::install_font_substitutions();
  const QSize window(1600, 1000);

  double best_open = 1e9, best_index = 1e9, best_draw = 1e9, best_total = 1e9, best_cpu = 1e9;
  kelvara::viewer::Document doc;
  for (int i = 0; i < repeats; ++i) {
    doc = kelvara::viewer::Document{};
    const double cpu_start = cpu_seconds();
    const auto start = Clock::now();
    doc = kelvara::viewer::open_file(argv[1]);
    const double opened = seconds_since(start);
    if (!doc.loaded()) {
      std::fprintf(stderr, "the file did not open: %s\n", doc.error.c_str());
      return 1;
    }
    const auto index_start = Clock::now();
    const kelvara::viewer::SpatialIndex index(doc.model);
    const double indexed = seconds_since(index_start);
    const auto draw_start = Clock::now();
    const QImage image = kelvara::viewer::render_image(doc.model, index, window, {});
    const double drawn = seconds_since(draw_start);
    best_open = std::min(best_open, opened);
    best_index = std::min(best_index, indexed);
    best_draw = std::min(best_draw, drawn);
    best_total = std::min(best_total, seconds_since(start));
    best_cpu = std::min(best_cpu, cpu_seconds() - cpu_start);
  }
  std::printf("%-58s %7.3f s\n", "viewer: open (read, load, drawing model)", best_open);
  std::printf("%-58s %7.3f s\n", "viewer: spatial index", best_index);
  std::printf("%-58s %7.3f s\n", "viewer: first drawing of the whole survey", best_draw);
  std::printf("%-58s %7.3f s  (goal 2 s; processor time %.3f s)\n", "viewer: open + first drawing",
              best_total, best_cpu);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%-58s %7.0f MB\n", "viewer: peak memory",
              static_cast<double>(usage.ru_maxrss) / 1024);

  // Frames: the survey drawn at zooms from the whole to a few lots, and a pan across it.
  const kelvara::viewer::SpatialIndex index(doc.model);
  const kelvara::viewer::MapPainter map(doc.model, index);
  QImage frame(window, QImage::Format_ARGB32_Premultiplied);
  frame.setDotsPerMeterX(3780);
  frame.setDotsPerMeterY(3780);
  const auto fit = kelvara::viewer::MapTransform::fit(
      doc.model.bounds, QRectF(QPointF(0, 0), window), kelvara::viewer::kFitMargin);
  const auto frame_ms = [&](const kelvara::viewer::MapTransform& view) {
    double best = 1e9;
    kelvara::viewer::MapStats stats;
    for (int i = 0; i < repeats; ++i) {
      QPainter painter(&frame);
      const auto start = Clock::now();
      stats = map.paint(painter, view, {});
      best = std::min(best, seconds_since(start) * 1000);
    }
    return std::pair{best, stats};
  };
  for (const double zoom : {1.0, 4.0, 16.0, 64.0, 256.0}) {
    const auto [ms, stats] =
        frame_ms(fit.zoomed(zoom, QPointF(window.width() / 2.0, window.height() / 2.0)));
    char what[128];
    std::snprintf(what, sizeof what, "viewer: frame at zoom x%g (%d outlines, %d labels)", zoom,
                  stats.parcels, stats.lot_labels + stats.point_labels);
    std::printf("%-58s %7.1f ms\n", what, ms);
  }
  // A pan of 40 steps across the middle at zoom x16, each frame drawn afresh.
  auto view = fit.zoomed(16.0, QPointF(window.width() / 2.0, window.height() / 2.0));
  double worst = 0, sum = 0;
  for (int i = 0; i < 40; ++i) {
    view = view.panned(QPointF(-25, 10));
    QPainter painter(&frame);
    const auto start = Clock::now();
    map.paint(painter, view, {});
    const double ms = seconds_since(start) * 1000;
    worst = std::max(worst, ms);
    sum += ms;
  }
  std::printf("%-58s %7.1f ms (worst %.1f ms)\n", "viewer: pan at zoom x16, mean frame", sum / 40,
              worst);
  return 0;
}
