#pragma once
// A document of text pages that goes into a file: what the printer surface's PDF entry draws
// on. The surface knows the page and where its lines stand; the document knows the file's
// format and its fonts. A document that is dropped before it is finished leaves no file, and
// an earlier file of that name as it was.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace kelvara {

// A page in points: the paper, and the printable area's top-left corner on it.
struct PageGeometry {
  double paper_width = 0;
  double paper_height = 0;
  double left = 0;
  double top = 0;
};

class PageDocument {
 public:
  virtual ~PageDocument() = default;
  // Starts a new page (the document starts with one open).
  virtual void begin_page() = 0;
  // A line of UTF-8 text with its top-left corner at (x, y) twips from the printable area's
  // top-left corner, in the face at the size in points. Returns the message when the line
  // cannot be drawn as it is (no font of the system has one of its characters); the document
  // is then to be dropped.
  virtual std::optional<std::string> line(const std::string& face, int points, int x, int y,
                                          const std::string& text) = 0;
  // Completes the document and puts the file in place; the message naming the path when it
  // is not in place.
  virtual std::optional<std::string> finish() = 0;
};

// Opens a document for a path (bytes, passed to the system as they are) whose text starts in
// the face; the message naming the path when the file cannot be written or the face has no
// font that a document can carry.
using PageDocumentOpener = std::function<std::variant<std::unique_ptr<PageDocument>, std::string>(
    const std::string& path, const PageGeometry& page, const std::string& face)>;

}  // namespace kelvara
