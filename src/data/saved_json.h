#pragma once
// Reading the members of save files and snapshot objects: a missing member gives empty
// text or zero, a member of the wrong type is an error (the reader returns false).
#include <string>

#include <nlohmann/json.hpp>

namespace jollop::data::saved_json {

bool ReadText(const nlohmann::json& object, const char* name, std::string& out);
bool ReadInt(const nlohmann::json& object, const char* name, int& out);
bool ReadFloat(const nlohmann::json& object, const char* name, float& out);

}  // namespace jollop::data::saved_json
