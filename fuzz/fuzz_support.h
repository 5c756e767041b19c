#pragma once
// What every fuzz target shares: an in-memory private data directory, a log that drops its
// lines (a parser's complaints are expected, not findings), and the input as text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/log.h"

namespace jollop::fuzz {

class MemoryFileStore final : public platform::FileStore {
 public:
  std::string DataPath() const override { return "/data"; }
  bool DirectoryExists(std::string_view) override { return true; }
  bool CreateDirectory(std::string_view) override { return true; }
  bool FileExists(std::string_view path) override { return files.count(std::string(path)) != 0; }
  bool PathExists(std::string_view path) override { return FileExists(path); }
  std::optional<std::string> ReadAllText(std::string_view path) override {
    auto it = files.find(std::string(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  bool WriteAllText(std::string_view path, std::string_view content) override {
    files[std::string(path)] = std::string(content);
    return true;
  }
  bool DeleteFile(std::string_view path) override {
    files.erase(std::string(path));
    return true;
  }
  bool MoveFile(std::string_view from, std::string_view to) override {
    auto it = files.find(std::string(from));
    if (it == files.end() || files.count(std::string(to))) return false;
    files[std::string(to)] = it->second;
    files.erase(std::string(from));
    return true;
  }

  std::map<std::string, std::string> files;
};

class SilentLog final : public platform::LogSink {
 public:
  void Write(platform::LogLevel, std::string_view) override {}
};

// Installs the silent log for the whole run.
inline void Quiet() {
  static SilentLog log;
  platform::SetLogSink(&log);
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace jollop::fuzz
