#pragma once
// Save files held in memory: the gallery's players are made up for one picture each, and
// nothing of theirs needs to reach the disk.
#include <map>
#include <set>
#include <string>

#include "platform/files.h"

namespace jollop::app {

class MemoryFileStore final : public platform::FileStore {
 public:
  std::string DataPath() const override { return "/gallery"; }
  bool DirectoryExists(std::string_view path) override { return dirs_.count(std::string(path)) != 0; }
  bool CreateDirectory(std::string_view path) override {
    dirs_.insert(std::string(path));
    return true;
  }
  bool FileExists(std::string_view path) override { return files_.count(std::string(path)) != 0; }
  std::optional<std::string> ReadAllText(std::string_view path) override {
    auto it = files_.find(std::string(path));
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }
  bool WriteAllText(std::string_view path, std::string_view content) override {
    files_[std::string(path)] = std::string(content);
    return true;
  }
  bool DeleteFile(std::string_view path) override { return files_.erase(std::string(path)) != 0; }

 private:
  std::map<std::string, std::string> files_;
  std::set<std::string> dirs_;
};

}  // namespace jollop::app
