#pragma once
// Small stand-ins shared by the localisation and sprite tests: a host activity that reports
// a chosen system language, and a log sink that keeps the lines it receives.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_activity.h"
#include "platform/log.h"
#include "platform/platform.h"

namespace jollop::data::testing {

class LanguageHost final : public platform::HostActivity {
 public:
  explicit LanguageHost(std::string language) : language_(std::move(language)) {}
  void ShowToast(std::string_view) override {}
  void OpenUrl(std::string_view) override {}
  void Quit() override {}
  std::string DeviceUniqueId() override { return "test-device"; }
  std::string SystemLanguage() override { return language_; }
  std::string PackageId() override { return "test.package"; }
  std::string AppVersion() override { return "1.0"; }
  std::string ProductName() override { return "Jollop"; }

 private:
  std::string language_;
};

struct LogLine {
  platform::LogLevel level;
  std::string text;
};

// Installs itself as the log sink for its lifetime.
class CapturedLog final : public platform::LogSink {
 public:
  CapturedLog() { platform::SetLogSink(this); }
  ~CapturedLog() override { platform::SetLogSink(nullptr); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  void Write(platform::LogLevel level, std::string_view text) override {
    lines.push_back({level, std::string(text)});
  }
  int Count(platform::LogLevel level, std::string_view text) const {
    int n = 0;
    for (const LogLine& line : lines) n += (line.level == level && line.text == text) ? 1 : 0;
    return n;
  }
  int CountErrors() const {
    int n = 0;
    for (const LogLine& line : lines) n += line.level == platform::LogLevel::Error ? 1 : 0;
    return n;
  }

  std::vector<LogLine> lines;
};

// Points platform::Host() at `host` for its lifetime.
class ScopedHost {
 public:
  explicit ScopedHost(platform::HostActivity* host) : saved_(platform::Current()) {
    platform::Services services = saved_;
    services.host = host;
    platform::SetCurrent(services);
  }
  ~ScopedHost() { platform::SetCurrent(saved_); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  platform::Services saved_;
};

}  // namespace jollop::data::testing
