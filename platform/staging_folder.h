#pragma once
// A result of one file or of a set of files (a GeoPackage, a folder of shapefiles) is moved into
// place only once every file is complete and on the disk: a failed or interrupted write never
// leaves a half-written file at the target, and an existing target stays as it was until the
// new one replaces it whole. One file goes through the file layer (file_io.h) with its policy
// for links and special targets; a set of files is written into a fresh hidden folder beside
// the target. The rules are the same on every system (staging_folder.cpp); on Windows a link is
// a symbolic link or a junction, and paths are UTF-8.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace kelvara {

class StagingFolder {
 public:
  // A target that is one file (a folder of that name is refused), or a folder of files whose
  // names are listed in replaceable: an existing folder of that name is replaced only when it
  // holds nothing else, so a folder chosen by mistake never loses a file that is not ours. A
  // folder follows the rules of a file: a symbolic link to a folder is written through (the
  // folder it leads to is replaced, the link stays); refused are a link to nothing, a folder
  // without write permission, and in the folder a file of ours that is read-only, not an
  // ordinary file (a link among them), has a second name, or is the loaded survey file.
  static StagingFolder for_file(const std::string& target);
  static StagingFolder for_folder(const std::string& target, std::vector<std::string> replaceable);

  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  // Removes the staging folder and whatever is still in it.
  ~StagingFolder();

  // The message naming the target when the target was refused or the folder could not be made.
  const std::optional<std::string>& error() const { return error_; }
  // After a commit of a folder: what became of files that someone saved into the old folder
  // while the new one was being written (they are never removed), for the user to hear.
  const std::optional<std::string>& notice() const { return notice_; }
  // The file `name` in the staging folder (the folder itself for an empty name).
  std::string path(const std::string& name = {}) const;

  // Writes the file `name` of the result into the staging folder and flushes it to the disk
  // (for a file target, only the first name written is kept). Returns the message naming the
  // target when it cannot (a full disk, a refused write).
  std::optional<std::string> write(const std::string& name, std::string_view bytes);

  // Moves the staged file `name` over the target (a file target) or the staging folder into the
  // target's place (a folder target). A replaced file or folder keeps its permissions. Returns
  // the message naming the target when the move fails.
  std::optional<std::string> commit(const std::string& name = {});

 private:
  StagingFolder(const std::string& target, bool folder, std::vector<std::string> replaceable);
  // The state of a file of the old folder when the target was checked.
  struct Seen {
    std::string name;
    file_io::FileId id;
    std::uint64_t size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const Seen&) const = default;
  };
  std::optional<std::string> commit_folder();
  std::optional<std::string> check_target(std::vector<Seen>* seen) const;
  void settle_old_folder(const std::string& old);

  std::string shown_;   // the target as given, for the messages
  std::string target_;  // where the result goes: the target, or the folder a link leads to
  bool folder_ = false;
  std::vector<std::string> replaceable_;
  std::string staging_;  // empty once moved into place, or when it could not be made
  int signal_slot_ = -1;
  std::vector<Seen> seen_;  // the old folder's files when the target was first checked
  std::optional<std::string> error_;
  std::optional<std::string> notice_;
  // A file target: the layer's output file and the name of the result written to it.
  std::unique_ptr<file_io::OutputFile> file_;
  std::string file_name_;
};

}  // namespace kelvara
