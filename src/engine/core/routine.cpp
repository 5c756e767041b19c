/*
 * Drives coroutines from the frame loop through one RoutineTask per started routine. Awaiting a
 * wait object records its kind, its end and the suspended coroutine in the task; ResumeDue and
 * ResumeEndOfFrame later test that record and call Resume. Nested routines share their parent's
 * task and pass control directly between coroutines. Finished tasks stay in tasks_, marked done,
 * until the outermost pass ends, because the running passes hold indexes and references into it.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/time.h"
#include "platform/log.h"

namespace jollop::engine {
namespace {
// Time comparisons allow for float drift so that six frames of 1/60 s make 0.1 s.
constexpr double kTimeEpsilon = 1e-6;

RoutineTask& TaskOf(Routine::Handle h) {
  RoutineTask* t = h.promise().task;
  if (!t) throw std::logic_error("a routine waited outside the scheduler");
  return *t;
}
}  // namespace

// Transfers straight to the awaiting parent when a child ends. A root has no continuation, so the
// no-op coroutine returns control to the resume() call in Resume.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  if (auto cont = h.promise().continuation) return cont;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  // The child takes over the parent's task before it runs, so a wait at any depth is recorded in
  // the same task. Without it TaskOf would throw at the child's first wait.
  handle_.promise().task = parent.promise().task;
  handle_.promise().continuation = parent;
  return handle_;
}

void Routine::await_resume() {
  if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

namespace {
// Records where the routine waits and on what; the scheduler resumes it from there.
RoutineTask& Suspend(Routine::Handle h, WaitKind kind) {
  RoutineTask& t = TaskOf(h);
  t.current = h;
  t.wait = kind;
  // The frame stamp lets ResumeDue refuse a timed or next-frame wait in the very frame it began.
  t.frame = t.scheduler->frame();
  return t;
}
}  // namespace

void Wait::await_suspend(Routine::Handle h) const {
  RoutineTask& t = Suspend(h, WaitKind::Seconds);
  t.until = t.scheduler->now() + seconds;
}

void WaitRealtime::await_suspend(Routine::Handle h) const {
  RoutineTask& t = Suspend(h, WaitKind::RealtimeSeconds);
  t.until = t.scheduler->realNow() + seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const { Suspend(h, WaitKind::NextFrame); }

void EndOfFrame::await_suspend(Routine::Handle h) const { Suspend(h, WaitKind::EndOfFrame); }

// The predicate moves into the task, where the scheduler calls it, so a WaitUntil object serves a
// single wait.
void WaitUntil::await_suspend(Routine::Handle h) { Suspend(h, WaitKind::Until).predicate = std::move(predicate); }

// --- scheduler ---

RoutineScheduler::~RoutineScheduler() { StopAll(); }

double RoutineScheduler::now() const { return time_.time(); }
double RoutineScheduler::realNow() const { return time_.unscaledTime(); }
std::uint64_t RoutineScheduler::frame() const { return time_.frameCount(); }

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto task = std::make_unique<RoutineTask>();
  task->scheduler = this;
  task->id = nextId_++;
  task->owner = owner;
  // The task owns the coroutine frame from here on, and Finish destroys it.
  task->root = routine.release();
  task->root.promise().task = task.get();
  task->current = task->root;
  RoutineTask& ref = *task;
  tasks_.push_back(std::move(task));
  // The id is copied now because a routine without waits finishes inside Resume, and Compact then
  // frees its task.
  const RoutineHandle handle{ref.id};
  // A routine may start another from its body. The inner Start then ends at depth 1 and skips
  // Compact, so the outer task is not removed from under its own Resume.
  ++depth_;
  Resume(ref);
  --depth_;
  if (depth_ == 0) Compact();
  return handle;
}

void RoutineScheduler::Resume(RoutineTask& task) {
  // The old wait is cleared before resuming, since the coroutine may record its next one before
  // resume() returns.
  task.wait = WaitKind::None;
  task.predicate = nullptr;
  // While this is set, the stop methods only leave a request: destroying a coroutine that is not
  // suspended is undefined behaviour.
  task.running = true;
  task.current.resume();
  task.running = false;
  // Only the root's end finishes the task; a child's end merely continues its parent. An exception
  // that escaped the root is logged here and goes no further.
  if (task.root.done()) {
    if (auto err = task.root.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        platform::LogError(std::string("routine failed: ") + e.what());
      } catch (...) {
        platform::LogError("routine failed with an unknown error");
      }
    }
    Finish(task);
  } else if (task.stopRequested) {
    Finish(task);
  }
}

void RoutineScheduler::Finish(RoutineTask& task) {
  if (task.done) return;
  // Set before the frame is destroyed, so a destructor in it that stops this same routine finds it
  // done. Destroying the root also destroys the nested routines held in its frame.
  task.done = true;
  if (task.root) {
    task.root.destroy();
    task.root = {};
  }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  for (auto& t : tasks_) {
    // Ids start at 1, so a default handle with id 0 matches no task.
    if (t->id != handle.id || t->done) continue;
    if (t->running) t->stopRequested = true;  // it ends when it next suspends
    else Finish(*t);
  }
}

void RoutineScheduler::StopAllOf(const Component* owner) {
  for (auto& t : tasks_) {
    if (t->owner != owner || t->done) continue;
    if (t->running) t->stopRequested = true;
    else Finish(*t);
  }
}

void RoutineScheduler::StopAll() {
  for (auto& t : tasks_) {
    if (t->done) continue;
    if (t->running) t->stopRequested = true;
    else Finish(*t);
  }
  if (depth_ == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return std::any_of(tasks_.begin(), tasks_.end(), [&](const auto& t) { return t->id == handle.id && !t->done; });
}

std::size_t RoutineScheduler::count() const {
  return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->done; }));
}

void RoutineScheduler::ResumeDue() {
  ++depth_;
  // Routines started during this pass wait for the next frame at the earliest.
  const std::size_t n = tasks_.size();
  // Goes by index because a resumed routine may start others, and the growth of tasks_ would
  // invalidate iterators. The tasks themselves are on the heap and keep their addresses.
  for (std::size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.done || t.running) continue;
    bool due = false;
    switch (t.wait) {
      // Wait(0) begun in frame 10 has already reached its time but resumes in frame 11 at the
      // earliest. With an end at 0.1, a clock of 0.0999995 counts as reached.
      case WaitKind::Seconds: due = t.frame < frame() && now() + kTimeEpsilon >= t.until; break;
      case WaitKind::RealtimeSeconds: due = t.frame < frame() && realNow() + kTimeEpsilon >= t.until; break;
      case WaitKind::NextFrame: due = t.frame < frame(); break;
      case WaitKind::Until:
        // A throwing predicate ends its routine as a throwing body does.
        try {
          // No frame test here, so a condition may be checked in the frame its wait began. If it
          // throws, due stays false and the finished task is not resumed.
          due = t.predicate && t.predicate();
        } catch (const std::exception& e) {
          platform::LogError(std::string("routine failed: wait condition threw: ") + e.what());
          Finish(t);
        } catch (...) {
          platform::LogError("routine failed: wait condition threw an unknown error");
          Finish(t);
        }
        break;
      case WaitKind::EndOfFrame:
      case WaitKind::None: break;
    }
    if (due) Resume(t);
  }
  --depth_;
  if (depth_ == 0) Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
  ++depth_;
  const std::size_t n = tasks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    // Each task is visited once, so a routine that waits for the end of frame again stays
    // suspended until the next call.
    if (!t.done && !t.running && t.wait == WaitKind::EndOfFrame) Resume(t);
  }
  --depth_;
  if (depth_ == 0) Compact();
}

void RoutineScheduler::Compact() {
  std::erase_if(tasks_, [](const auto& t) { return t->done; });
}

}  // namespace jollop::engine
