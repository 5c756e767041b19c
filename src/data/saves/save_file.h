#pragma once
// Opening a save file at start-up. Damaged files are evidence: a save that does not read
// whole is moved aside under a clear name and logged before anything replaces it.
#include <stdexcept>
#include <string>
#include <vector>

#include "data/saves/saved_json.h"

namespace jollop::data {

struct SaveFileRead {
  // Unreadable: a file is there but the system refused to read it (permission, I/O); it is
  // not damaged and must be left as it is.
  enum class State { Missing, Whole, Damaged, Unreadable };
  State state = State::Missing;
  // The members that read (all of them when Whole); the fault when Damaged.
  saved_json::SavedObject object;
};

// Missing when nothing is at the path; Damaged when something is there that is not a
// readable regular file holding one whole JSON object.
SaveFileRead OpenSaveFile(const std::string& path);

// A save file that is there but out of reach (SaveFileRead::State::Unreadable): the game
// stops rather than replace it with the tables' values.
// Also thrown when a save cannot be written.
class SaveFileUnavailable : public std::runtime_error {
 public:
  SaveFileUnavailable(const std::string& message, std::string folderPath)
      : std::runtime_error(message), folder(std::move(folderPath)) {}
  std::string folder;  // where the saves could not be read or written
};
// The folder part of a save file's path.
std::string SaveFolderOf(const std::string& path);
// Throws SaveFileUnavailable for an Unreadable read, naming the file and the reason.
void RequireReadable(const SaveFileRead& read, const std::string& path);

// Moves the file at `path` to path + ".damaged" (or ".damaged-2", "-3", ... when taken)
// and logs one warning naming the kept file, the fault and the recovered members. Returns
// the kept file's path, or empty when it could not be moved (also logged).
std::string KeepDamagedSave(const std::string& path, const std::string& fault,
                            const std::vector<std::string>& recovered);

// Reads one saved member into `out` when it is there and of the right type. A member
// missing from a whole object reads as empty or zero; in a damaged file a missing member
// keeps `out` (it may have been cut off). A member of the wrong type keeps `out` and is
// added to `wrong`; a member read is added to `recovered`.
template <typename T, typename Reader>
void RecoverMember(const SaveFileRead& read, const char* name, T& out, Reader reader,
                   std::vector<std::string>& recovered, std::vector<std::string>& wrong) {
  const nlohmann::json& members = read.object.members;
  if (!members.contains(name)) {
    if (read.state == SaveFileRead::State::Whole) reader(members, name, out);
    return;
  }
  T value{};
  if (reader(members, name, value)) {
    out = std::move(value);
    recovered.emplace_back(name);
  } else {
    wrong.emplace_back(name);
  }
}

// The fault text of a file whose members of the wrong type are `wrong`.
std::string WrongMembersFault(const std::vector<std::string>& wrong);

}  // namespace jollop::data
