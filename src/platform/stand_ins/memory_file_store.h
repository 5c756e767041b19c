/*
 * Implements the file store over two independent containers, a map from path to content and a set
 * of directory names. Paths are plain keys compared exactly, so "a/b" and "a//b" are different
 * files, and writing a file neither needs nor creates its directory.
 */
#pragma once
// Save files held in memory, for made-up players whose saves need not reach the disk (the
// gallery's pictures, start-up measurements).
#include <map>
#include <set>
#include <string>

#include "platform/files.h"

namespace jollop::platform::sim {

class MemoryFileStore final : public FileStore {
 public:
  std::string DataPath() const override { return "/gallery"; }
  bool DirectoryExists(std::string_view path) override { return dirs_.count(std::string(path)) != 0; }
  bool CreateDirectory(std::string_view path) override {
    dirs_.insert(std::string(path));
    return true;
  }
  bool FileExists(std::string_view path) override { return files_.count(std::string(path)) != 0; }
  // Hands back a copy; a file written with empty content gives an empty string, while nullopt
  // means no such path.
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

}  // namespace jollop::platform::sim
