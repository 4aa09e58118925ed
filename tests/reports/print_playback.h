#pragma once
// Replays recorded printer operations as a page would show them: every text line with its page,
// position, size and face, so that tests can state where a line lands rather than repeat the
// whole operation list.
#include <string>
#include <vector>

namespace kelvara::testing {

struct PlacedLine {
  int page = 0;  // from 1
  int x = 0;     // twips
  int y = 0;     // twips, top edge of the line
  int size = 0;  // points
  std::string face;
  std::string text;
};

struct Playback {
  std::vector<PlacedLine> lines;  // text lines only (empty lines just move down)
  int pages = 0;
  int ends = 0;

  // The texts of one page, top to bottom.
  std::vector<std::string> texts(int page) const {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      if (l.page == page) out.push_back(l.text);
    }
    return out;
  }
};

// A line advances by its font size (20 twips a point); a page break counts only when a line
// follows it.
inline Playback play(const std::vector<std::string>& ops) {
  Playback pb;
  int x = 0, y = 0, size = 0;
  std::string face;
  bool open = false, pending = false;
  for (const std::string& op : ops) {
    const auto arg = [&op](std::size_t from) { return op.size() > from ? op.substr(from) : ""; };
    if (op.rfind("font-name ", 0) == 0) {
      face = arg(10);
    } else if (op.rfind("font-size ", 0) == 0) {
      size = std::stoi(arg(10));
    } else if (op.rfind("x ", 0) == 0) {
      x = std::stoi(arg(2));
    } else if (op.rfind("y ", 0) == 0) {
      y = std::stoi(arg(2));
    } else if (op == "line" || op.rfind("line ", 0) == 0) {
      if (!open || pending) ++pb.pages;
      open = true;
      pending = false;
      if (op != "line") pb.lines.push_back({pb.pages, x, y, size, face, arg(5)});
      x = 0;
      y += size * 20;
    } else if (op == "page") {
      pending = open;
      x = y = 0;
    } else if (op == "end") {
      ++pb.ends;
      open = pending = false;
      x = y = 0;
    }
  }
  return pb;
}

}  // namespace kelvara::testing
