#pragma once
// The files of one result (a divided survey and its drawing's information, a drawing's PDF and
// TIFF), written all or none: every target is checked before any is written (two names of one
// file among them are refused), each is written into the file layer's output file, and they are
// placed together (file_io::commit_together). The same for every front end.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace kelvara {

struct OutputPart {
  std::string path;
  file_io::Existing existing = file_io::Existing::kReplace;
  // Writes the content into the file opened for path: the message of a failure, or nothing.
  std::function<std::optional<std::string>(file_io::OutputFile&)> write;
};

// A part whose content is bytes in memory (they must outlive the write).
OutputPart whole_file_part(std::string path, std::string_view bytes, file_io::Existing existing);

// Writes the parts; on failure the messages to show, in order: what failed, naming the file, and
// that the other files were not written either. Empty when every file is in place.
std::vector<std::string> write_together(const std::vector<OutputPart>& parts);

}  // namespace kelvara
