#pragma once
// Request handlers run as fibers on the event loop's own threads. A handler that waits (for
// the store, for a retry's pause) suspends its fiber, and the loop thread goes on serving
// its other connections; whoever finishes the wait resumes the fiber on its loop again. So a
// request costs no hand-over to a worker thread and back, and no thread sleeps per request:
// under load the loop threads take many answers from the store in one wake-up.
//
// The handler code stays plain blocking code: the store's Run() sees it is on a fiber and
// suspends instead of blocking the thread. Code that is not on a fiber (operator commands,
// tests, worker threads) blocks its thread.
//
// A fiber must not be suspended while it holds a lock another fiber of the same thread may
// take: that thread would wait for itself.
#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <functional>

namespace jollop::gameserver {

// Resumes a suspended fiber. Called exactly once, from any thread.
using Resume = std::function<void()>;

// True on a fiber.
bool InFiber();

// On a fiber: calls `start` with the fiber's Resume, then suspends until it is called. An
// exception from `start` comes back before the fiber suspends.
void Suspend(const std::function<void(Resume)>& start);

// Waits `pause`: a fiber suspends on a timer of its loop, any other thread sleeps.
void Pause(std::chrono::milliseconds pause);

// Runs `body` on a fiber of its own, started and resumed on `executor`, which must run
// what it is given one at a time on one thread (a connection's strand on a one-thread
// loop). Exceptions do not leave `body`: it catches what it needs to.
void StartFiber(const boost::asio::any_io_executor& executor, std::function<void()> body);

}  // namespace jollop::gameserver
