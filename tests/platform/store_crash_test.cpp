// Kills a writer process with SIGKILL at random moments and checks that every preference
// and every file it was writing is whole afterwards: one of the values written, and never
// older than the last write the writer had seen complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/test_temp_dir.h"

namespace jollop::platform::desktop {
namespace {

using jollop::testing::TempDir;

std::string TextFor(int n) { return "text-" + std::to_string(n) + std::string(static_cast<std::size_t>(n % 97), 'x'); }

std::optional<int> ParseText(const std::string& text) {
  if (text.rfind("text-", 0) != 0) return std::nullopt;
  int n = std::atoi(text.c_str() + 5);
  if (text != TextFor(n)) return std::nullopt;
  return n;
}

// Large enough that a non-atomic replacement would be caught half-written.
std::string FileFor(int n, char tag) {
  std::string body = "n=" + std::to_string(n) + "\n";
  for (int i = 0; i < 6000; ++i) body += static_cast<char>('a' + (i * 7 + n + tag) % 26);
  body += "\nend=" + std::to_string(n) + "\n";
  return body;
}

// The value a whole file was written with, or nothing when the file is torn or foreign.
std::optional<int> ParseFile(const std::string& content, char tag) {
  if (content.rfind("n=", 0) != 0) return std::nullopt;
  int n = std::atoi(content.c_str() + 2);
  if (content != FileFor(n, tag)) return std::nullopt;
  return n;
}

[[noreturn]] void RunWriter(const std::string& root, int ackFd) {
  try {
    SqlitePreferences prefs(root + "/prefs.db");
    LocalFileStore files(root + "/data");
    int n = prefs.GetInt("counter");
    for (;;) {
      ++n;
      prefs.SetInt("counter", n);
      prefs.SetString("text", TextFor(n));
      if (!files.WriteAllText(files.DataPath() + "/a", FileFor(n, 'a'))) _exit(3);
      if (!files.WriteAllText(files.DataPath() + "/b", FileFor(n, 'b'))) _exit(3);
      // Everything of round n is durable now: tell the parent.
      if (::write(ackFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
    }
  } catch (...) {
    _exit(2);
  }
}

int DrainAcks(int fd) {
  int last = 0, n = 0;
  while (::read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) last = n;
  return last;
}

TEST(DesktopStoresCrash, KilledWriterLeavesWholeValuesAndFiles) {
  TempDir dir;
  std::random_device rd;
  const unsigned seed = rd();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayMs(2, 100);

  int lastAck = 0;      // the newest round the writer saw completely durable
  int lastCounter = 0;  // the counter found after the previous kill
  int progressed = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      RunWriter(dir.path(), pipeFds[1]);
    }
    ::close(pipeFds[1]);
    // Every other round, wait for the writer's first finished round, so that kills land in
    // the middle of its work even on a slow, loaded machine; the others may land at start-up.
    int first = 0;
    if (round % 2 == 1 && ::read(pipeFds[0], &first, sizeof first) != static_cast<ssize_t>(sizeof first)) first = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
    const int ack = std::max(first, DrainAcks(pipeFds[0]));
    ::close(pipeFds[0]);
    if (ack > 0) lastAck = ack;
    // The writer went on from the stored counter, so it reached at most one past the
    // newer of that counter and its own last acknowledged round.
    const int ceiling = std::max(ack, lastCounter) + 1;

    SqlitePreferences prefs(dir / "prefs.db");
    LocalFileStore files(dir / "data");
    const int counter = prefs.GetInt("counter", -1);
    if (counter == -1) {
      ASSERT_EQ(lastAck, 0) << "an acknowledged counter was lost";
      continue;
    }
    EXPECT_GE(counter, lastAck);
    EXPECT_GE(counter, lastCounter);
    EXPECT_LE(counter, ceiling);
    lastCounter = counter;
    // Every other value was written after the counter of its round: whole, durable once
    // acknowledged, and never ahead of the counter.
    // The text is set in its own commit after the counter's: a kill between the two in the
    // writer's very first round leaves a counter and no text yet (a slow disk widens that
    // gap to many milliseconds). Once a round was acknowledged the text must be there.
    if (!prefs.HasKey("text")) {
      EXPECT_EQ(lastAck, 0) << "an acknowledged text was lost";
    } else {
      const std::string text = prefs.GetString("text", "?");
      auto textN = ParseText(text);
      ASSERT_TRUE(textN.has_value()) << "text is not one of the values written: " << text;
      EXPECT_GE(*textN, lastAck);
      EXPECT_LE(*textN, counter);
    }
    for (char tag : {'a', 'b'}) {
      auto content = files.ReadAllText(files.DataPath() + "/" + std::string(1, tag));
      if (!content) {
        EXPECT_EQ(lastAck, 0) << "file " << tag << " vanished";
        continue;
      }
      auto n = ParseFile(*content, tag);
      ASSERT_TRUE(n.has_value()) << "file " << tag << " is torn (" << content->size() << " bytes)";
      EXPECT_GE(*n, lastAck);
      EXPECT_LE(*n, counter);
    }
    if (counter > 0) ++progressed;
  }
  // The kills must have landed while the writer was busy, not only before it started.
  EXPECT_GT(progressed, 5);
  EXPECT_GT(lastAck, 5);
}

}  // namespace
}  // namespace jollop::platform::desktop
