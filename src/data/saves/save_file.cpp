/*
 * Opens save files and sorts the outcome into missing, unreadable, damaged or whole, so that
 * callers can choose between creating, stopping, recovering and plain loading. A caller opens the
 * file, passes the result to RequireReadable, and for a damaged one calls KeepDamagedSave before
 * writing a new file at the same path.
 */
#include "data/saves/save_file.h"

#include "platform/log.h"
#include "platform/platform.h"

namespace jollop::data {
namespace {

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

SaveFileRead OpenSaveFile(const std::string& path) {
  platform::FileStore& files = platform::Files();
  SaveFileRead read;
  using Status = platform::FileStore::ReadResult::Status;
  platform::FileStore::ReadResult file = files.Read(path);
  switch (file.status) {
    // The untouched result stands for a missing file, so its default state has to remain Missing.
    case Status::Missing:
      return read;
    case Status::Failed:
      // Kept apart from Damaged because the content is unknown: the file may be intact, so it must
      // not be moved or replaced.
      read.state = SaveFileRead::State::Unreadable;
      read.object.fault = file.error;
      return read;
    case Status::NotRegular:
      read.state = SaveFileRead::State::Damaged;
      read.object.fault = "not a readable regular file of at most " +
                          std::to_string(platform::FileStore::kMaxReadSize) + " bytes";
      return read;
    case Status::Read:
      break;
  }
  read.object = saved_json::ReadSavedObject(file.text);
  read.state = read.object.whole() ? SaveFileRead::State::Whole : SaveFileRead::State::Damaged;
  return read;
}

void RequireReadable(const SaveFileRead& read, const std::string& path) {
  if (read.state != SaveFileRead::State::Unreadable) return;
  throw SaveFileUnavailable("save file " + path + " cannot be read (" + read.object.fault + "); it is left as it is",
                            SaveFolderOf(path));
}

// "/data/json/Profile_1" gives "/data/json"; a bare "Profile_1" gives ".", the current folder.
std::string SaveFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string KeepDamagedSave(const std::string& path, const std::string& fault,
                            const std::vector<std::string>& recovered) {
  platform::FileStore& files = platform::Files();
  std::string kept;
  // Tries ".damaged", then ".damaged-2" up to ".damaged-1000", skipping names in use so that
  // earlier kept copies survive. A failed move ends the search.
  for (int n = 1; n <= 1000 && kept.empty(); ++n) {
    const std::string candidate = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
    if (files.PathExists(candidate)) continue;
    if (!files.MoveFile(path, candidate)) break;
    kept = candidate;
  }
  const std::string what = recovered.empty() ? "nothing recovered" : "recovered " + JoinNames(recovered);
  // An empty name means the file was not moved, either because the move failed or because all the
  // names were taken. That is logged as an error, and the caller gets the empty name back.
  if (kept.empty()) {
    platform::LogError("save file " + path + " is damaged (" + fault + ") and could not be kept aside; " + what +
                       ", the rest from the tables");
  } else {
    platform::LogWarning("save file " + path + " is damaged (" + fault + "); kept as " + kept + "; " + what +
                         ", the rest from the tables");
  }
  return kept;
}

std::string WrongMembersFault(const std::vector<std::string>& wrong) {
  return "wrong type or range: " + JoinNames(wrong);
}

}  // namespace jollop::data
