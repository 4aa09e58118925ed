#pragma once
// Files that a library writes itself, under names of its own (a GeoPackage, a set of shapefiles),
// are made in a fresh hidden folder beside the target and moved into place only once they are
// complete: a failed or interrupted write never leaves a half-written file at the target, and an
// existing target stays as it was until the new one replaces it whole.
#include <optional>
#include <string>
#include <vector>

namespace kelvara {

class StagingFolder {
 public:
  // A target that is one file (a folder of that name is refused), or a folder of files whose
  // names are listed in replaceable: an existing folder of that name is replaced only when it
  // holds nothing else, so a folder chosen by mistake never loses a file that is not ours.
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
  // Where the writer puts its result: for a file target the file `name` in the staging folder,
  // for a folder target the staging folder itself (name empty).
  std::string path(const std::string& name = {}) const;

  // Moves the staged file `name` over the target (a file target) or the staging folder into the
  // target's place (a folder target), after its files have reached the disk. A replaced file
  // keeps its permissions. Returns the message naming the target when the move fails.
  std::optional<std::string> commit(const std::string& name = {});

 private:
  StagingFolder(std::string target, bool folder, std::vector<std::string> replaceable);
  std::optional<std::string> commit_file(const std::string& name);
  std::optional<std::string> commit_folder();
  std::optional<std::string> check_target() const;

  std::string target_;
  bool folder_ = false;
  std::vector<std::string> replaceable_;
  std::string staging_;  // empty once moved into place, or when it could not be made
  std::optional<std::string> error_;
};

namespace testing_hooks {
// When non-zero, the next commit fails with this errno before it moves anything (a file system
// that refuses the rename at the last moment).
extern int fail_commit_with_errno;
}  // namespace testing_hooks

}  // namespace kelvara
