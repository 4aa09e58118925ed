/*
 * Turns the program's arguments into a ViewerArgs and, for --render, draws without a window.
 * parse_viewer_args walks the arguments once, taking an option's value from the argument after it,
 * and stops at the first mistake with kUsageError and a message. The options that only --render
 * takes are checked against the mode after the walk, so their order does not matter. run_render
 * then loads the named file or the clipboard text, refuses an input without a drawable point, and
 * writes a PNG image or a PDF sheet, returning the exit status.
 */
#include "viewer/desktop/viewer_cli.h"

#include <QFileInfo>
#include <charconv>
#include <ostream>

#include "platform/file_io.h"
#include "viewer/document.h"
#include "viewer/qt/image_render.h"

namespace kelvara::viewer {
namespace {

// Accepts only a whole decimal number: from_chars must succeed and stop at the end. So "12a", "",
// " 5" and "+5" fail, and so does a number beyond the range of int.
bool read_int(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, value);
  return res.ec == std::errc{} && res.ptr == end;
}

// Splits at the first x or X: "1600x1200" gives 1600 by 1200, while "800x600x2" fails because
// "600x2" is not a whole number. Each side must be 16 to 16384, and size changes only on success.
bool read_size(const std::string& text, QSize& size) {
  const auto x = text.find_first_of("xX");
  int w = 0;
  int h = 0;
  if (x == std::string::npos || !read_int(text.substr(0, x), w) ||
      !read_int(text.substr(x + 1), h)) {
    return false;
  }
  constexpr int kMin = 16;
  constexpr int kMax = 16384;
  if (w < kMin || h < kMin || w > kMax || h > kMax) return false;
  size = QSize(w, h);
  return true;
}

// Returns the text after the last dot, in lower case: "OUT.PNG" gives "png", and a name without a
// dot gives an empty string.
std::string lower_suffix(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).suffix().toLower().toStdString();
}

}  // namespace

std::string viewer_usage() {
  return "使い方:\n"
         "  tolvexmini                 クリップボードのプロット（SIMA のテキスト）を表示する\n"
         "  tolvexmini FILE            SIMA ファイル（Shift_JIS）かプロットのテキストを表示する\n"
         "                             （.xml・.zip は登記所備付地図として表示する）\n"
         "  tolvexmini --render OUT.png|OUT.pdf [オプション] [FILE]\n"
         "                             ウィンドウを出さずに描いて終わる（FILE がなければ"
         "クリップボード）\n"
         "オプション（--render）:\n"
         "  --size WxH                 PNG の大きさ（ピクセル、既定 1600x1200）\n"
         "  --scale N|fit              PDF の縮尺 1/N（100, 250, 500, 1000, 2500 など）、fit は"
         "用紙に合わせる（既定）\n"
         "  --paper A4|A3              PDF の用紙（既定 A4）\n"
         "  --portrait, --landscape    PDF の向き（既定 横）\n"
         "  --title TEXT               PDF の件名（既定 データの件名かファイル名）\n"
         "終了コード: 0 完了、1 描くものがない・読めない・書けない、2 使い方の誤り\n";
}

ViewerArgs parse_viewer_args(const std::vector<std::string>& args) {
  ViewerArgs parsed;
  // Marks the result as a usage error with its message and returns a copy of it, so each check can
  // end with return fail(...).
  const auto fail = [&](std::string why) {
    parsed.mode = ViewerArgs::Mode::kUsageError;
    parsed.error = std::move(why);
    return parsed;
  };
  bool render_only = false;  // an option that only --render takes was given
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as this option's value and moves i past it, whatever it looks like:
    // "--title --size" makes "--size" the title.
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    // --help takes effect at once and ignores whatever follows.
    if (a == "--help" || a == "-h") {
      parsed.mode = ViewerArgs::Mode::kHelp;
      return parsed;
    } else if (a == "--render") {
      if (!value(parsed.output)) return fail("--render には出力ファイルが要ります");
      const std::string suffix = lower_suffix(parsed.output);
      if (suffix != "png" && suffix != "pdf") {
        return fail("--render の出力は .png か .pdf のファイルです: " + parsed.output);
      }
      parsed.mode = ViewerArgs::Mode::kRender;
      parsed.drawing = suffix == "png" ? ViewerArgs::Drawing::kPng : ViewerArgs::Drawing::kPdf;
    } else if (a == "--size") {
      render_only = true;
      if (!value(v) || !read_size(v, parsed.size)) {
        return fail("--size は 幅x高さ（16～16384 ピクセル）で指定します");
      }
    } else if (a == "--scale") {
      render_only = true;
      if (!value(v)) return fail("--scale には縮尺が要ります");
      // fit is stored as 0, the denominator that run_render passes on to mean fitting the paper.
      if (v == "fit") {
        parsed.scale = 0;
      } else if (!read_int(v, parsed.scale) || parsed.scale < 1 || parsed.scale > 10'000'000) {
        return fail("--scale は 1/N の N（1～10000000）か fit です: " + v);
      }
    } else if (a == "--paper") {
      render_only = true;
      if (!value(v) || (v != "A4" && v != "A3" && v != "a4" && v != "a3")) {
        return fail("--paper は A4 か A3 です");
      }
      parsed.paper = (v == "A3" || v == "a3") ? Paper::kA3 : Paper::kA4;
    } else if (a == "--portrait" || a == "--landscape") {
      render_only = true;
      parsed.landscape = a == "--landscape";
    } else if (a == "--title") {
      render_only = true;
      if (!value(parsed.title)) return fail("--title には件名が要ります");
    } else if (a.size() > 1 && a[0] == '-') {
      return fail("知らないオプションです: " + a);
    } else if (!parsed.file.empty()) {
      return fail("ファイルは一つだけ指定できます");
    } else {
      parsed.file = a;
    }
  }
  if (render_only && parsed.mode != ViewerArgs::Mode::kRender) {
    return fail(
        "--size、--scale、--paper、--portrait、--landscape、--title は --render と使います");
  }
  return parsed;
}

int run_render(const ViewerArgs& args, const Clipboard& clipboard, const Clock& clock,
               std::ostream& err) {
  // Any mode but kRender is a usage error here: the usage text goes to err and the status is 2.
  if (args.mode != ViewerArgs::Mode::kRender) {
    err << viewer_usage();
    return 2;
  }
  Document doc;
  if (!args.file.empty()) {
    doc = open_file(args.file);
  } else {
    std::string text = clipboard.text();
    // An empty clipboard is reported through doc.error like a failed read, so it ends with status
    // 1 below.
    if (text.empty()) {
      doc.error = "クリップボードにテキストがありません。";
    } else {
      doc = open_text(std::move(text));
    }
  }
  if (!doc.loaded()) {
    err << "tolvexmini: " << doc.error << "\n";
    return 1;
  }
  if (doc.model.drawable_points() == 0) {
    err << "tolvexmini: 描ける座標の点がありません。\n";
    return 1;
  }
  // What is drawn never replaces what it is drawn from.
  file_io::protect_input(protected_source(doc));
  // Notes are printed as warnings and do not change the exit status.
  for (const ViewerNote& note : doc.model.notes) err << "tolvexmini: 注意: " << note.text << "\n";
  const SpatialIndex index(doc.model);
  std::optional<std::string> failed;
  if (args.drawing == ViewerArgs::Drawing::kPng) {
    // The PNG uses the default map options at args.size. The PDF's scale 0 means fitted, and its
    // title falls back to the survey's own.
    failed = write_png(args.output, render_image(doc.model, index, args.size, MapOptions{}));
  } else {
    SheetOptions sheet;
    sheet.paper = args.paper;
    sheet.landscape = args.landscape;
    sheet.scale = args.scale;
    sheet.title = QString::fromStdString(args.title.empty() ? doc.model.title : args.title);
    sheet.date = clock.today();
    failed = write_sheet_pdf(args.output, doc.model, index, sheet);
  }
  if (failed) {
    err << "tolvexmini: " << *failed << "\n";
    return 1;
  }
  return 0;
}

}  // namespace kelvara::viewer
