/*
 * Runs a host frame by frame on fixed time steps while its log goes to memory. The pointer and
 * back helpers queue input and then step one frame, so its effects can be examined on return.
 * ClickPath adds a raycast before pressing.
 */
#include "engine/headless_host.h"

#include <cstdio>

#include "engine/core/node.h"
#include "engine/ui.h"

namespace jollop::engine {

void CapturedLog::Write(platform::LogLevel level, std::string_view text) {
  lines_.push_back({level, std::string(text)});
  if (echo) platform::StderrLogSink().Write(level, text);
}

bool CapturedLog::Contains(std::string_view text) const { return Count(text) > 0; }

int CapturedLog::Count(std::string_view text) const {
  int n = 0;
  for (const auto& l : lines_)
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

HeadlessHost::HeadlessHost(HostOptions options)
    : previousSink_(&platform::CurrentLogSink()) {
  // The sink is replaced before the host is built, so messages from its construction are captured
  // too.
  platform::SetLogSink(&log_);
  host_ = std::make_unique<Host>(std::move(options));
}

HeadlessHost::~HeadlessHost() {
  // The host's teardown may still log; restore the sink only after it is gone.
  host_.reset();
  platform::SetLogSink(previousSink_);
}

void HeadlessHost::StepFrames(int n) {
  for (int i = 0; i < n; ++i) StepFrame();
}

void HeadlessHost::StepSeconds(double seconds) {
  // Whole frames only; the remainder carries over so repeated calls stay on schedule.
  pendingSeconds_ += seconds;
  // Two calls with 0.04 s, or 2.4 frames each, run two frames apiece; a third runs three, as the
  // remainders have added up. The small tolerance keeps rounding from delaying a frame that is
  // due.
  while (pendingSeconds_ + 1e-9 >= kFrameSeconds) {
    StepFrame();
    pendingSeconds_ -= kFrameSeconds;
  }
}

void HeadlessHost::PressAt(Vec2 screen) {
  host_->input().PressPointer(screen);
  host_->input().ReleasePointer(screen);
  StepFrame();
}

void HeadlessHost::PressBack() {
  host_->input().PressBack();
  StepFrame();
}

Vec2 HeadlessHost::ScreenCenter(const Node& node) {
  const Rect r = node.LocalRect();
  // The rect's own origin counts: x -50 with width 100 gives a local centre of 0.
  return node.TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0}).xy();
}

bool HeadlessHost::ClickPath(std::string_view path) {
  Node* target = host_->Find(path);
  if (!target) return false;
  const Vec2 at = ScreenCenter(*target);
  Graphic* hit = host_->events().Raycast(at);
  // A hit on an ancestor also counts, as when a label's button takes the press. When an unrelated
  // graphic covers the point, it returns false without running a frame.
  if (!hit || !(&hit->node() == target || hit->node().IsChildOf(*target) || target->IsChildOf(hit->node()))) return false;
  PressAt(at);
  return true;
}

}  // namespace jollop::engine
