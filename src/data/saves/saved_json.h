#pragma once
// Reading the members of save files and snapshot objects: a missing member gives empty
// text or zero, a member of the wrong type is an error (the reader returns false).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jollop::data::saved_json {

bool ReadText(const nlohmann::json& object, const char* name, std::string& out);
bool ReadInt(const nlohmann::json& object, const char* name, int& out);
bool ReadFloat(const nlohmann::json& object, const char* name, float& out);

// What a save file's text still holds: the top-level members of its object that were read
// before any fault (a member holding an object or array is kept as an empty array, a value
// of the wrong type for every saved field), and the fault that stopped the reading, empty
// when the text is one whole JSON object. A truncated file keeps the members before the cut.
struct SavedObject {
  nlohmann::json members = nlohmann::json::object();
  std::string fault;
  bool whole() const { return fault.empty(); }
};
SavedObject ReadSavedObject(std::string_view text);

}  // namespace jollop::data::saved_json
