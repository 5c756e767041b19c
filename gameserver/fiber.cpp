#include "fiber.h"

#include <cxxabi.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "server_log.h"

#if defined(__SANITIZE_ADDRESS__)
#define JOLLOP_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOLLOP_FIBER_ASAN 1
#endif
#endif
#ifdef JOLLOP_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace jollop::gameserver {
namespace {

namespace net = boost::asio;

#ifdef JOLLOP_FIBER_ASAN
constexpr std::size_t kStackBytes = 1024 * 1024;  // the sanitizer's frames are larger
#else
constexpr std::size_t kStackBytes = 256 * 1024;
#endif
constexpr std::size_t kKeptStacks = 64;  // per loop thread, for the next requests

// The C++ runtime's per-thread record of exceptions being handled (the Itanium ABI's
// __cxa_eh_globals). A fiber suspended inside a catch block keeps its own, so that another
// fiber's throw and catch on the same thread does not tangle the two.
struct EhGlobals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};
EhGlobals& ThreadEhGlobals() { return *reinterpret_cast<EhGlobals*>(abi::__cxa_get_globals()); }

// Stacks with a guard page below them: an overflow faults instead of writing over memory.
class StackPool {
 public:
  ~StackPool() {
    for (void* s : free_) munmap(s, Mapped());
  }
  void* Take() {
    if (!free_.empty()) {
      void* s = free_.back();
      free_.pop_back();
      return s;
    }
    void* s = mmap(nullptr, Mapped(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (s == MAP_FAILED) throw std::bad_alloc();
    mprotect(s, Guard(), PROT_NONE);
    return s;
  }
  void Give(void* s) {
    if (free_.size() < kKeptStacks) free_.push_back(s);
    else munmap(s, Mapped());
  }
  static std::size_t Guard() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
  static std::size_t Mapped() { return kStackBytes + Guard(); }

 private:
  std::vector<void*> free_;
};
thread_local StackPool t_stacks;

struct Fiber {
  net::any_io_executor executor;
  std::function<void()> body;
  void* mapping = nullptr;
  ucontext_t self{};
  ucontext_t caller{};
  bool done = false;
  EhGlobals eh{nullptr, 0};
  const std::string* requestId = nullptr;
#ifdef JOLLOP_FIBER_ASAN
  void* fakeStack = nullptr;
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
#endif
  char* StackBottom() const { return static_cast<char*>(mapping) + StackPool::Guard(); }
};

thread_local Fiber* t_current = nullptr;

void Enter(Fiber* f);

Resume ResumeOf(Fiber* f) {
  return [f] { net::post(f->executor, [f] { Enter(f); }); };
}

// From the fiber back to the loop code that entered it.
void SwitchOut(Fiber* f) {
#ifdef JOLLOP_FIBER_ASAN
  __sanitizer_start_switch_fiber(f->done ? nullptr : &f->fakeStack, f->callerBottom, f->callerSize);
#endif
  swapcontext(&f->self, &f->caller);
#ifdef JOLLOP_FIBER_ASAN
  __sanitizer_finish_switch_fiber(f->fakeStack, &f->callerBottom, &f->callerSize);
#endif
}

void Entry(unsigned high, unsigned low) {
  Fiber* f = reinterpret_cast<Fiber*>((static_cast<std::uintptr_t>(high) << 32) | low);
#ifdef JOLLOP_FIBER_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &f->callerBottom, &f->callerSize);
#endif
  try {
    f->body();
  } catch (...) {
    // The body catches what it can answer; anything else ends only this request.
  }
  f->body = nullptr;  // what it holds goes while the fiber can still run destructors
  f->done = true;
  SwitchOut(f);  // never comes back
}

// On the fiber's loop thread: runs the fiber until it suspends or ends.
void Enter(Fiber* f) {
  EhGlobals& eh = ThreadEhGlobals();
  const EhGlobals loopEh = eh;
  const std::string*& requestId = CurrentRequestId();
  const std::string* loopRequestId = requestId;
  eh = f->eh;
  requestId = f->requestId;
  Fiber* outer = t_current;
  t_current = f;
#ifdef JOLLOP_FIBER_ASAN
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, f->StackBottom(), kStackBytes);
#endif
  swapcontext(&f->caller, &f->self);
#ifdef JOLLOP_FIBER_ASAN
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
  t_current = outer;
  f->eh = eh;
  f->requestId = requestId;
  eh = loopEh;
  requestId = loopRequestId;
  if (f->done) {
    t_stacks.Give(f->mapping);
    delete f;
  }
}

}  // namespace

bool InFiber() { return t_current != nullptr; }

void Suspend(const std::function<void(Resume)>& start) {
  Fiber* f = t_current;
  start(ResumeOf(f));
  // The resume posts to this thread's loop, which runs it only after this switch.
  SwitchOut(f);
}

void Pause(std::chrono::milliseconds pause) {
  if (!InFiber()) return std::this_thread::sleep_for(pause);
  Suspend([pause](Resume resume) {
    auto timer = std::make_shared<net::steady_timer>(t_current->executor, pause);
    timer->async_wait([timer, resume = std::move(resume)](const boost::system::error_code&) { resume(); });
  });
}

void StartFiber(const net::any_io_executor& executor, std::function<void()> body) {
  auto f = std::make_unique<Fiber>();
  f->executor = executor;
  f->body = std::move(body);
  f->mapping = t_stacks.Take();
  getcontext(&f->self);
  f->self.uc_stack.ss_sp = f->StackBottom();
  f->self.uc_stack.ss_size = kStackBytes;
  f->self.uc_link = nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(f.get());
  makecontext(&f->self, reinterpret_cast<void (*)()>(&Entry), 2, static_cast<unsigned>(address >> 32),
              static_cast<unsigned>(address & 0xffffffffu));
  Fiber* raw = f.release();
  net::post(executor, [raw] { Enter(raw); });
}

}  // namespace jollop::gameserver
