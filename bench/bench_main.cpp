// Benchmarks of the load and of every output on one file, one scenario a run so that the
// peak memory printed is the scenario's own. Run by scripts/bench.sh; not a test.
//   kelvara_bench SCENARIO FILE.SIM [repeats]
// Scenarios: load (load and list), range (coordinates in range for a selection of about 1,000
// boundary points, printed to the recording printer), export (the SIMA file text of the same
// selection, range 50 m), list-pdf (the area list print of every parcel into a PDF file),
// tally (both variants), gis-gpkg (every parcel and its boundary points into a GeoPackage with
// its spatial index, no extraction range), check (the geometry checks of every parcel, with the
// work they spent of their budget), window (the main window's load until its list is painted,
// beside the load alone), viewer-index (the plot viewer's spatial index: its building and the
// lookups a drawing and a click make, around places spread as the parcels are).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "checks/checks.h"
#include "core/parcel_list.h"
#include "core/sima_reader.h"
#include "gis_export/gis_export.h"
#include "platform/printer_surface.h"
#include "platform/scripted.h"
#include "precision/tally.h"
#include "reports/area_list_print.h"
#include "reports/range_coordinates.h"
#include "sima_export/sima_writer.h"
#include "viewer/drawing_model.h"
#include "viewer/spatial_index.h"

#ifdef KELVARA_BENCH_PDF
#include <QApplication>
#include <QPushButton>

#include "pdf/report_pdf.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_services.h"
#include "ui/main_window.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of the process; on a busy machine it tells more than the clock on the wall.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double best_cpu = 1e9;  // the least processor time of the runs of the last best_of

double best_of(int repeats, const std::function<void()>& run) {
  double best = 1e9;
  best_cpu = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    best_cpu = std::min(best_cpu, cpu_seconds() - cpu_start);
  }
  return best;
}

// The first parcel rows whose boundaries hold about `points` vertices together.
kelvara::ListSelection selection_of(const kelvara::SurveyStore& store, std::int32_t rows,
                                    int points, int& boundary_points) {
  auto list = kelvara::ListSelection::for_rows(rows);
  boundary_points = 0;
  for (std::int32_t r = 0; r + 1 < rows && boundary_points < points; ++r) {
    list.selected[static_cast<std::size_t>(r)] = true;
    boundary_points += store.vertex_count(kelvara::parcel_of_row(store, r));
  }
  return list;
}

#ifdef KELVARA_BENCH_PDF
// The application object that Qt's printing and widgets need, for one scenario.
std::unique_ptr<QApplication> qt_application() {
  static int qt_argc = 1;
  static char name[] = "kelvara_bench";
  static char* qt_argv[] = {name, nullptr};
  return std::make_unique<QApplication>(qt_argc, qt_argv);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: kelvara_bench load|range|export|list-pdf|tally|gis-gpkg|check|window|viewer-index "
        "FILE.SIM [repeats]\n");
    return 2;
  }
  const std::string scenario = argv[1];
  const std::string file = argv[2];
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  auto store = std::make_unique<kelvara::SurveyStore>();
  kelvara::ScriptedMessages messages;
  kelvara::LoadOutcome loaded;
  const double load_time = best_of(scenario == "load" ? repeats : 1, [&] {
    messages.shown.clear();
    loaded = kelvara::load_sima_file(*store, file, true, messages);
  });
  if (loaded.status != kelvara::LoadStatus::kLoaded) {
    std::fprintf(stderr, "the file did not load\n");
    return 1;
  }
  const auto rows = static_cast<std::int32_t>(loaded.rows.size());
  int boundary_points = 0;
  const kelvara::ListSelection list = selection_of(*store, rows, 1000, boundary_points);
  kelvara::MainSettings settings;  // range 50 m, parcel points excluded, name order

  double took = load_time;
  double goal = 0;          // seconds; 0 for a figure without one
  long memory_goal_mb = 0;  // peak memory; 0 for a figure without one
  std::string what = "load and list (" + std::to_string(store->max_point_no) + " points, " +
                     std::to_string(store->parcel_count) + " parcels)";
  if (scenario == "range") {
    took = best_of(repeats, [&] {
      kelvara::RecordingPrinter printer;
      kelvara::print_range_coordinates(*store, list, settings, printer, messages);
    });
    what = "coordinates in range, " + std::to_string(boundary_points) + " boundary points";
  } else if (scenario == "export") {
    took = best_of(repeats, [&] {
      const auto text = kelvara::sima_file_text(*store, list, settings, {.parcel_start = 1});
      if (text.text.empty()) std::abort();
    });
    what = "SIMA export text, " + std::to_string(boundary_points) + " boundary points";
  } else if (scenario == "tally") {
    took = best_of(repeats, [&] {
      kelvara::tally_categories(*store, kelvara::TallyVariant::kTable, true, true);
      kelvara::tally_categories(*store, kelvara::TallyVariant::kText, false, false);
    });
    what = "tally, both variants";
  } else if (scenario == "gis-gpkg") {
    auto all = kelvara::ListSelection::for_rows(rows);
    all.select_all_parcels();
    kelvara::MainSettings no_range;
    no_range.range_text = "0";
    const kelvara::GisRequest request{kelvara::GisFormat::kGeoPackage, 9, kelvara::Datum::kJgd2011,
                                      "/tmp/kelvara-bench.gpkg"};
    kelvara::GisOutcome outcome;
    took = best_of(repeats, [&] {
      outcome = kelvara::export_gis(*store, all, no_range, request);
      if (!outcome.written) std::abort();
    });
    std::remove(request.path.c_str());
    what = "GeoPackage, " + std::to_string(outcome.parcels) + " parcels, " +
           std::to_string(outcome.points) + " points";
  } else if (scenario == "check") {
    kelvara::checks::CheckReport report;
    took = best_of(repeats, [&] { report = kelvara::checks::check_parcels(*store); });
    what = "geometry checks, " + std::to_string(store->parcel_count) + " parcels, " +
           std::to_string(report.findings.size()) + " findings";
    std::printf("%-58s %5.1f %% of the work budget%s\n", "geometry checks: work spent",
                100.0 * static_cast<double>(report.work) / static_cast<double>(report.budget),
                report.complete ? "" : " (stopped at the budget: 検査不能)");
    goal = 2;
    memory_goal_mb = 400;
  } else if (scenario == "viewer-index") {
    const kelvara::viewer::DrawingModel model =
        kelvara::viewer::build_drawing_model(*store, file, {});
    std::unique_ptr<kelvara::viewer::SpatialIndex> index;
    const double build =
        best_of(repeats, [&] { index = std::make_unique<kelvara::viewer::SpatialIndex>(model); });
    std::printf("%-58s %7.3f s (cpu %6.3f s)\n", "viewer index: building", build, best_cpu);
    // Every parcel's label point: a 50 m view around it (what a zoomed-in drawing asks), a
    // click on it and the point nearest to it.
    std::vector<kelvara::geometry::Point> places;
    for (const auto& parcel : model.parcels) {
      if (parcel.drawable) places.push_back(parcel.label_at);
    }
    long hits = 0;
    took = best_of(repeats, [&] {
      for (const auto& p : places) {
        hits += static_cast<long>(
            index->parcels_in({p.north - 25, p.east - 25, p.north + 25, p.east + 25}).size());
        hits += static_cast<long>(
            index->points_in({p.north - 25, p.east - 25, p.north + 25, p.east + 25}).size());
        hits += index->parcel_at(p) ? 1 : 0;
        hits += index->nearest_point(p, 2.0) ? 1 : 0;
      }
    });
    const double lookups = 4.0 * static_cast<double>(places.size());
    std::printf("%-58s %9.4f ms a lookup, %8.1f lookups/ms\n", "viewer index: lookups",
                took * 1000 / lookups, lookups / (took * 1000));
    what = "viewer index: " + std::to_string(places.size() * 4) + " lookups (" +
           std::to_string(hits) + " found)";
  } else if (scenario == "list-pdf") {
#ifdef KELVARA_BENCH_PDF
    const auto app = qt_application();
    const std::string pdf = "/tmp/kelvara-bench-list.pdf";
    took = best_of(repeats, [&] {
      kelvara::QtPrinterSurface printer(
          messages, pdf, kelvara::pdf::report_pdf_opener(kelvara::system_font_finder()));
      kelvara::print_area_list(*store, settings, printer);
    });
    what = "area list print to PDF, " + std::to_string(store->parcel_count) + " parcels";
#else
    std::fprintf(stderr, "list-pdf needs the build with Qt\n");
    return 1;
#endif
  } else if (scenario == "window") {
#ifdef KELVARA_BENCH_PDF
    // The main window's load button on the same file, until the list is painted; beside it
    // the load alone, in the same process, on the same store.
    const auto app = qt_application();
    kelvara::install_font_substitutions();
    kelvara::ScriptedServices platform;
    kelvara::RecordingPrinter printer;
    kelvara::MainWindow window(*store, platform.services(), printer);
    window.show();
    QApplication::processEvents();
    auto* load_button = window.findChild<QPushButton*>(QStringLiteral("Command8"));
    took = best_of(repeats, [&] {
      platform.files.answers.push_back(file);
      load_button->click();
      window.repaint();
      QApplication::processEvents();
    });
    const double window_cpu = best_cpu;
    const double load_alone = best_of(repeats, [&] {
      messages.shown.clear();
      kelvara::load_sima_file(*store, file, true, messages);
    });
    // The figure is what the window adds to the load; its goal is 0.3 s.
    std::printf("%-58s %7.3f s (cpu %6.3f s)\n", "window: load and paint the list", took,
                window_cpu);
    std::printf("%-58s %7.3f s (cpu %6.3f s)\n", "window: the load alone", load_alone, best_cpu);
    what = "window: what the window adds to the load";
    took -= load_alone;
    best_cpu = window_cpu - best_cpu;
    goal = 0.3;
#else
    std::fprintf(stderr, "window needs the build with Qt\n");
    return 1;
#endif
  } else if (scenario != "load") {
    std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%-58s %7.3f s (cpu %6.3f s)   peak memory %4ld MB", what.c_str(), took, best_cpu,
              usage.ru_maxrss / 1024);
  if (goal > 0 && memory_goal_mb > 0) {
    const bool met = took < goal && usage.ru_maxrss / 1024 < memory_goal_mb;
    std::printf("   goal < %g s, < %ld MB   %s", goal, memory_goal_mb, met ? "met" : "NOT MET");
  } else if (goal > 0) {
    std::printf("   goal < %g s   %s", goal, took < goal ? "met" : "NOT MET");
  }
  std::printf("\n");
  return 0;
}
