/*
 * Writes a set of output files all or none. Names of one file are refused first, then every target
 * is opened, then each part writes its content, and only then are all committed together. A
 * failure at any stage returns its message followed by the names of the other files left
 * untouched.
 */
#include "platform/output_set.h"

#include <memory>
#include <utility>

namespace kelvara {

OutputPart whole_file_part(std::string path, std::string_view bytes, file_io::Existing existing) {
  // The lambda keeps only the view, so the bytes must still exist when write_together calls it.
  return OutputPart{std::move(path), existing, [bytes](file_io::OutputFile& file) {
                      file.write(bytes);  // a failed write is told by the commit
                      return std::optional<std::string>();
                    }};
}

std::vector<std::string> write_together(const std::vector<OutputPart>& parts) {
  std::vector<std::string> messages;
  // Names every part but the failed one: parts a, b and c with b failed give 「a」「c」. A single part
  // adds no message.
  const auto none_written = [&](std::size_t failed) {
    std::string others;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i != failed) others += (others.empty() ? "「" : "」「") + parts[i].path;
    }
    if (!others.empty())
      messages.push_back("ほかのファイル" + others + "」も作成も変更もしていません。");
    return messages;
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (file_io::same_file(parts[i].path, parts[j].path)) {
        messages.push_back("「" + parts[j].path + "」と「" + parts[i].path +
                           "」は同じファイルです。出力ごとに別の名前を指定してください");
        return messages;
      }
    }
  }
  std::vector<std::unique_ptr<file_io::OutputFile>> files;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    files.push_back(std::make_unique<file_io::OutputFile>());
    if (const auto error = files.back()->open(parts[i].path, parts[i].existing)) {
      messages.push_back(file_io::write_failure(parts[i].path, *error));
      return none_written(i);
    }
  }
  // Content is written only after every open has succeeded.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (const auto failed = parts[i].write(*files[i])) {
      messages.push_back(*failed);
      return none_written(i);
    }
  }
  std::vector<file_io::OutputFile*> set;
  for (const auto& file : files) set.push_back(file.get());
  // failed->file indexes set, which is in the order of parts, so the message names the right path.
  if (const auto failed = file_io::commit_together(set)) {
    messages.push_back(file_io::write_failure(parts[failed->file].path, failed->error));
    return none_written(failed->file);
  }
  return messages;
}

}  // namespace kelvara
