#pragma once
// Structured logs: one JSON object per line on stderr, so that a log collector can read
// every field. Secrets (the signing key, access tokens, database passwords) are never
// passed here.
#include <nlohmann/json.hpp>
#include <string>

namespace jollop::gameserver {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

// Lines below `level` are dropped.
void SetLogLevel(LogLevel level);
// Writes {"time": ..., "level": ..., "event": event, ...fields}.
void LogEvent(LogLevel level, const std::string& event, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

}  // namespace jollop::gameserver
