/*
 * Turns a clipboard text or a file into a Document. The bytes are first held against
 * kMaxInputBytes. The title is taken from the G00 head record near the start, or else from the
 * file's name. The text then goes to the SIMA reader, with a CollectedMessages standing in for
 * message boxes. finish either records why nothing can be shown or builds the drawing model from
 * the store, passing the collected texts on as its notes. A UTF-8 check decides whether bytes are
 * read as they are or as Shift_JIS, and a head record holding a path marks a plot text whose
 * survey file the document then names.
 */
#include "viewer/document.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/parcel_list.h"
#include "core/sima_reader.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/services.h"
#include "platform/text_file.h"

namespace kelvara::viewer {
namespace {

// The reader reports through message boxes; the viewer lists what it said instead of
// stopping at a box for every undefined boundary point.
class CollectedMessages : public MessageBox {
 public:
  // At most this many texts are kept; every later one only raises dropped, which finish turns into
  // one closing line.
  static constexpr std::size_t kKept = 2000;
  std::vector<std::string> texts;
  std::size_t dropped = 0;

  void show(const std::string& text) override {
    if (texts.size() < kKept) {
      texts.push_back(text);
    } else {
      ++dropped;
    }
  }
  void inform(const std::string& text) override { show(text); }
  // Every question is answered with OK so the reader goes on as after a click, and the question
  // itself is kept among the notes.
  bool ask_ok_cancel(const std::string& text) override {
    show(text);
    return true;
  }
};

constexpr std::size_t kHeadBytes = 64 * 1024;  // the G00 record is looked for this far
constexpr const char* kClipboardName = "クリップボード";

// Only kLoaded builds a model; for any other status the store is released here and doc.error holds
// the reason, the reader's last message when it said anything.
Document finish(std::unique_ptr<SurveyStore> store, const LoadOutcome& outcome,
                CollectedMessages& said, const std::string& title, std::string source) {
  Document doc;
  doc.source = std::move(source);
  const std::string what = doc.source.empty() ? kClipboardName : "「" + doc.source + "」";
  switch (outcome.status) {
    case LoadStatus::kLoaded:
      break;
    case LoadStatus::kNoPoints:
      doc.error = what + "に座標データ（A01）がないため、表示するものがありません。";
      return doc;
    default:
      doc.error = said.texts.empty() ? what + "を読み込めませんでした。" : said.texts.back();
      return doc;
  }
  // The count line follows the kept texts: with 2003 messages the notes show 2000 texts, then one
  // line counting 3 more.
  if (said.dropped > 0) {
    said.texts.push_back("ほか " + std::to_string(said.dropped) + " 件のメッセージがありました");
  }
  doc.model = build_drawing_model(*store, title, said.texts);
  doc.store = std::move(store);
  return doc;
}

// The first bytes of a file as text: UTF-8 as they are, else decoded from Shift_JIS.
std::string head_text(std::string_view bytes) {
  // The whole buffer decides the encoding, but only the first kHeadBytes are returned, since
  // head_title looks no further.
  if (is_utf8_beyond_ascii(bytes)) return std::string(bytes.substr(0, kHeadBytes));
  return decode_cp932(bytes.substr(0, kHeadBytes)).text;
}

std::string file_title(std::string_view head_text, const std::string& path) {
  std::string title = head_title(head_text);
  return title.empty() ? file_name_of(path) : title;
}

}  // namespace

bool is_utf8_beyond_ascii(std::string_view bytes) {
  bool beyond = false;
  // Lead bytes C2–DF, E0–EF and F0–F4 announce one, two or three continuation bytes of the form
  // 10xxxxxx; any other byte of 0x80 or more rejects the text.
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t more = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
    } else {
      return false;
    }
    // When i + more equals the size, the last continuation byte would lie past the end, so a
    // sequence cut short rejects the whole text.
    if (i + more >= bytes.size()) return false;  // cut short by the end
    for (std::size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    beyond = true;
    i += more + 1;
  }
  // Pure ASCII gives false, so a plain-ASCII file goes to the Shift_JIS path.
  return beyond;
}

std::string head_title(std::string_view text) {
  text = text.substr(0, kHeadBytes);
  std::size_t start = 0;
  // Lines split at CR or at LF. A CRLF pair yields an empty line between, which fails the prefix
  // test. Only the first G00 line counts.
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.substr(0, 4) != "G00,") continue;
    line.remove_prefix(4);
    // "G00,01,TEXT," is "01,TEXT," here, then "TEXT," after this comma, and "TEXT" once the single
    // trailing comma is dropped and blanks trimmed.
    const auto comma = line.find(',');  // the record's kind ("01", "04" ...)
    if (comma == std::string_view::npos) return {};
    line.remove_prefix(comma + 1);
    if (!line.empty() && line.back() == ',') line.remove_suffix(1);
    return std::string(trim_blanks(line));
  }
  return {};
}

std::string too_large_message(std::size_t bytes, const std::string& what) {
  char size[32];
  // The size is shown in MiB with one decimal: 70 × 1024 × 1024 bytes print as "70.0", and the
  // limit prints as 64.
  std::snprintf(size, sizeof size, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return what + "は " + size + " MB あり、測量データとしては大きすぎるため読み込みません（" +
         std::to_string(kMaxInputBytes / (1024 * 1024)) + " MB まで）。";
}

PathParts split_path(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {{}, std::string(path)};
  // A slash at position 0 keeps the root as the folder: "/b.SIM" gives {"/", "b.SIM"} rather than
  // an empty folder.
  return {std::string(path.substr(0, slash == 0 ? 1 : slash)), std::string(path.substr(slash + 1))};
}

std::string survey_file(const Document& doc) {
  return doc.source.empty() ? doc.plotted_from : doc.source;
}

std::string protected_source(const Document& doc) {
  std::string file = survey_file(doc);
  // A clipboard text without a path, or a path that no longer exists, gives an empty string.
  return file_io::exists(file) ? file : std::string();
}

std::string document_caption(const Document& doc) {
  const std::string file = survey_file(doc);
  if (file.empty()) return doc.model.title;
  const PathParts parts = split_path(file);
  std::string caption = parts.name;
  // Only the last folder's name is shown: "/data/survey/東町.SIM" gives "東町.SIM（survey）".
  const std::string folder = split_path(parts.folder).name;
  if (!folder.empty()) caption += "（" + folder + "）";
  // A SIMA file with a work title of its own shows it first.
  if (doc.model.title != parts.name && !doc.model.title.empty()) {
    caption = doc.model.title + " — " + caption;
  }
  return caption;
}

Document open_text(std::string utf8_text) {
  if (utf8_text.size() > kMaxInputBytes) {
    Document doc;
    doc.error = too_large_message(utf8_text.size(), std::string("クリップボードのテキスト"));
    return doc;
  }
  std::string title = head_title(utf8_text);
  // A plot text's head record holds the path of the survey file the main window loaded (a
  // SIMA file's holds the work's title, which is no path): the title is that file's own.
  std::string plotted_from;
  // A slash or backslash in the head text marks it as a path, which is how a plot text is told
  // apart from a SIMA work title.
  if (title.find_first_of("/\\") != std::string::npos) {
    plotted_from = std::move(title);
    // The named file is read only for its title. If it cannot be read, the head stays empty and
    // file_title falls back to the file's name.
    const file_io::FileBytes file = file_io::read_whole_file(plotted_from, kMaxInputBytes);
    const std::string head = file.error ? std::string() : head_text(file.bytes);
    title = file_title(head, plotted_from);
  }
  if (title.empty()) title = kClipboardName;
  auto store = std::make_unique<SurveyStore>();
  CollectedMessages said;
  const LoadOutcome outcome = load_sima_text(*store, std::move(utf8_text), "", true, said);
  Document doc = finish(std::move(store), outcome, said, title, "");
  // plotted_from is kept only for a loaded text, so a failed load names no survey file.
  if (doc.loaded()) doc.plotted_from = std::move(plotted_from);
  return doc;
}

Document open_file(const std::string& path) {
  Document doc;
  doc.source = path;
  // Read as every input of the program is read: an ordinary file only, refused before reading
  // when it is larger than any survey.
  file_io::FileBytes file = file_io::read_whole_file(path, kMaxInputBytes);
  if (file.error) {
    switch (file.error->fault) {
      case file_io::Fault::kNotFound:
        doc.error = "ファイル「" + path + "」が見つかりません。";
        break;
      case file_io::Fault::kIsFolder:
      case file_io::Fault::kNotRegular:
        doc.error = "「" + path + "」はファイルではありません。";
        break;
      case file_io::Fault::kTooLarge: {
        std::error_code unknown;
        // The size is asked of the file system for the message. If that fails, one byte over the
        // limit is reported, which prints as 64.0 MB.
        const auto size = std::filesystem::file_size(path, unknown);
        doc.error = too_large_message(unknown ? kMaxInputBytes + 1 : static_cast<std::size_t>(size),
                                      "ファイル「" + path + "」");
        break;
      }
      default:
        doc.error = "ファイル「" + path + "」を読み込めません。";
    }
    return doc;
  }
  std::string bytes = std::move(file.bytes);
  auto store = std::make_unique<SurveyStore>();
  CollectedMessages said;
  LoadOutcome outcome;
  const std::string title = file_title(head_text(bytes), path);
  // A valid UTF-8 text with non-ASCII characters goes to the text reader unchanged; anything else,
  // pure ASCII included, is handed over as bytes.
  if (is_utf8_beyond_ascii(bytes)) {
    outcome = load_sima_text(*store, std::move(bytes), path, true, said);
  } else {
    outcome = load_sima_bytes(*store, bytes, path, true, said);
  }
  return finish(std::move(store), outcome, said, title, path);
}

}  // namespace kelvara::viewer
