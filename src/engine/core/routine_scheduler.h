#pragma once
// Runs the timed routines of one host: starts them, resumes them when their wait is over,
// and stops them with their owners.
#include <memory>
#include <vector>

#include "engine/core/routine.h"

namespace jollop::engine {

class Time;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();

  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAllOf(const Component* owner);
  void StopAll();
  bool IsRunning(RoutineHandle handle) const;
  std::size_t count() const;

  // Resumes every routine whose wait (other than end-of-frame) is over.
  void ResumeDue();
  void ResumeEndOfFrame();

  double now() const;
  double realNow() const;
  std::uint64_t frame() const;

 private:
  void Resume(RoutineTask& task);
  void Finish(RoutineTask& task);
  void Compact();

  const Time& time_;
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  std::uint64_t nextId_ = 1;
  int depth_ = 0;  // > 0 while resuming; compaction waits until the outermost pass ends
};

}  // namespace jollop::engine
