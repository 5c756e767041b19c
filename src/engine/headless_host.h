#pragma once
// The headless host: the real engine on a virtual clock at 60 frames per second, with a
// scripted pointer and a captured log. Tests, tools and the bot simulator run on it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/host.h"
#include "platform/log.h"

namespace jollop::engine {

class Node;

struct LogLine {
  platform::LogLevel level;
  std::string text;
};

class CapturedLog final : public platform::LogSink {
 public:
  void Write(platform::LogLevel level, std::string_view text) override;
  const std::vector<LogLine>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;  // any line holding the text
  int Count(std::string_view text) const;
  void Clear() { lines_.clear(); }
  bool echo = false;  // also write to stderr

 private:
  std::vector<LogLine> lines_;
};

class HeadlessHost {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  explicit HeadlessHost(HostOptions options = {});
  ~HeadlessHost();

  Host& host() { return *host_; }
  CapturedLog& log() { return log_; }

  void StepFrame() { host_->Frame(kFrameSeconds); }
  void StepFrames(int n);
  // Runs whole frames until at least `seconds` of real time have passed.
  void StepSeconds(double seconds);
  // Presses and releases the primary pointer at a screen point within one frame.
  void PressAt(Vec2 screen);
  // Presses the centre of the UI node at `path` (host Find syntax) if a press there really
  // reaches it (or one of its descendants); true when it did.
  bool ClickPath(std::string_view path);
  // The screen centre of a UI node's rect.
  static Vec2 ScreenCenter(const Node& node);
  void PressBack();

 private:
  CapturedLog log_;
  platform::LogSink* previousSink_;
  std::unique_ptr<Host> host_;
  double pendingSeconds_ = 0;
};

}  // namespace jollop::engine
