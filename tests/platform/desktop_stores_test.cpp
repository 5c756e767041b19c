/*
 * Runs the desktop storage classes against real files in temporary directories: the SQLite
 * preferences, the wrapper that holds back failed writes, the folder lock, the file store and the
 * default data path. Failures come from two levels. FaultVfs sits below SQLite and returns error
 * codes from its file calls, while FailingPreferences sits above the store and throws before a
 * write reaches it. LogLines catches what recovery reports, so tests can tell a store set aside
 * from one left alone. The fault switches, the log sink and the environment are shared by the
 * whole process, so a test that changes one has to put it back before it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <filesystem>
#include <limits>

#include "platform/desktop/data_folder_lock.h"
#include "platform/failing_preferences.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/kept_preferences.h"
#include "platform/log.h"
#include "platform/test_temp_dir.h"

namespace jollop::platform::desktop {
namespace {

using jollop::testing::FailingPreferences;
using jollop::testing::TempDir;

// The stream is flushed and closed when it goes out of scope, so the bytes are on disk before the
// caller opens the path. Binary mode keeps them as given.
void WriteRaw(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

TEST(SqlitePreferences, IntsAndTextsByKeyWithTypedFallbacks) {
  TempDir dir;
  SqlitePreferences prefs(dir / "prefs.db");
  EXPECT_EQ(prefs.GetInt("missing"), 0);
  EXPECT_EQ(prefs.GetInt("missing", 7), 7);
  EXPECT_FALSE(prefs.HasKey("missing"));

  prefs.SetInt("next_level", 12);
  // The lowest int shows that the sign and the far end of the range survive storage.
  prefs.SetInt("min", std::numeric_limits<int>::min());
  prefs.SetString("name", "héllo 世界");
  prefs.SetString("empty", "");
  EXPECT_EQ(prefs.GetInt("next_level"), 12);
  EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(prefs.GetString("name"), "héllo 世界");
  EXPECT_TRUE(prefs.HasKey("empty"));
  // An empty text is a stored value, not a missing one, so the fallback "x" must not come back.
  EXPECT_EQ(prefs.GetString("empty", "x"), "");

  // A key holding the other type reads as the fallback.
  EXPECT_EQ(prefs.GetInt("name", -1), -1);
  EXPECT_EQ(prefs.GetString("next_level", "none"), "none");

  // Overwriting may change the type.
  prefs.SetString("next_level", "13");
  // The text "13" replaced the number 12. Reading it as an int gives the fallback -1, so digits in
  // a text are not parsed.
  EXPECT_EQ(prefs.GetInt("next_level", -1), -1);
  EXPECT_EQ(prefs.GetString("next_level"), "13");

  prefs.DeleteKey("next_level");
  EXPECT_FALSE(prefs.HasKey("next_level"));
  // Deleting a key that does not exist is no error; an exception here would fail the test.
  prefs.DeleteKey("never_there");
  prefs.DeleteAll();
  EXPECT_FALSE(prefs.HasKey("name"));
  EXPECT_FALSE(prefs.HasKey("min"));
}

TEST(SqlitePreferences, KeysAndValuesAreDataNotSql) {
  TempDir dir;
  SqlitePreferences prefs(dir / "prefs.db");
  // The quote would end a literal if this text were pasted into a statement. Reading it back
  // whole, as key and as value, shows that it was stored as data.
  const std::string hostile = "x'); DROP TABLE prefs; --";
  prefs.SetString(hostile, hostile);
  prefs.SetInt("k\"ey", 5);
  EXPECT_EQ(prefs.GetString(hostile), hostile);
  EXPECT_EQ(prefs.GetInt("k\"ey"), 5);
  // "x" is the part of the key before the quote; it would exist if the key had been cut there.
  EXPECT_FALSE(prefs.HasKey("x"));
}

TEST(SqlitePreferences, ValuesPersistAcrossReopen) {
  TempDir dir;
  {
    // The inner scope destroys the first store before the second one opens, so the values read
    // later can only come from the file.
    SqlitePreferences prefs(dir / "prefs.db");
    prefs.SetInt("a", 1);
    prefs.SetString("b", "two");
  }
  SqlitePreferences again(dir / "prefs.db");
  EXPECT_EQ(again.GetInt("a"), 1);
  EXPECT_EQ(again.GetString("b"), "two");
}

TEST(SqlitePreferences, UnopenablePathThrows) {
  TempDir dir;
  EXPECT_THROW(SqlitePreferences(dir / "no/such/dir/prefs.db"), std::runtime_error);
}

// Installs itself as the log sink for its own lifetime and copies each text, since a string_view
// may not outlive the call. The destructor sets the sink to null, not to an earlier one, so two of
// these must not be nested: the end of the inner one would cut off the outer.
class LogLines final : public LogSink {
 public:
  LogLines() { SetLogSink(this); }
  ~LogLines() override { SetLogSink(nullptr); }
  void Write(LogLevel, std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Each case spoils the path in its own way, then all go through the same checks: a usable empty
// store, the old one under ".damaged", and exactly one log line naming it.
TEST(SqlitePreferences, DamagedStoreIsKeptAsideAndANewOneStarts) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  const Case cases[] = {
      {"garbage", [](const std::string& path) { WriteRaw(path, std::string(5000, 'g')); }},
      {"truncated",
       [](const std::string& path) {
         {
           // 300 values of 100 characters are 30,000 bytes, so the file spans many pages and
           // halving it loses real data. The scope closes the store before the file is cut.
           SqlitePreferences prefs(path);
           for (int i = 0; i < 300; ++i) prefs.SetString("key" + std::to_string(i), std::string(100, 'v'));
         }
         // A write-ahead log left beside the file could give SQLite the lost pages back and undo
         // the damage. Removing a file that is not there only returns false.
         std::filesystem::remove(path + "-wal");
         std::filesystem::remove(path + "-shm");
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       }},
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a table without its value column",
       [](const std::string& path) {
         // The file is a sound SQLite database here; only its table has the wrong shape, so the
         // trouble shows when the columns are used, not when the file is opened.
         sqlite3* db = nullptr;
         // A failed ASSERT returns from this lambda only, and the test body goes on with its
         // checks.
         ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL)", nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "prefs.db";
    c.damage(path);
    // Installed after the damage is done, so lines logged while preparing the case do not count
    // towards the single one expected.
    LogLines log;
    std::unique_ptr<SqlitePreferences> prefs = SqlitePreferences::OpenOrRecover(path);
    ASSERT_NE(prefs, nullptr);
    // In the truncated case "key1" was stored before the cut, so finding it would mean that the
    // old data is still in use.
    EXPECT_FALSE(prefs->HasKey("key1"));  // a new store: the first-start defaults apply
    prefs->SetInt("num_lives", 5);
    EXPECT_EQ(prefs->GetInt("num_lives"), 5);
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("kept as " + path + ".damaged"), std::string::npos) << log.lines[0];
  }
  // A sound store opens as it is, without a line.
  TempDir dir;
  SqlitePreferences(dir / "prefs.db").SetInt("a", 1);
  LogLines log;
  // The returned pointer is a temporary that lives to the end of the statement, long enough for
  // the read.
  EXPECT_EQ(SqlitePreferences::OpenOrRecover(dir / "prefs.db")->GetInt("a"), 1);
  EXPECT_TRUE(log.lines.empty());
}

// A file system under SQLite that fails on demand, as a refused permission, a failing disk
// or a full one would: opening, reading or writing returns the armed code; everything else
// goes to the real file system.
class FaultVfs {
 public:
  static constexpr const char* kName = "jollop-fault";
  // Zero passes the call on to the real file system; any other value is handed to SQLite as the
  // result of the call.
  static inline int openFault = 0, readFault = 0, writeFault = 0;
  // Opens the database file (not its journals) for reading when asked for writing, as the
  // system does with a file the process may not write (permission, an immutable file).
  static inline bool readOnlyOpen = false;

  // Builds the faulty file system from the default one and registers it under kName. Each test
  // that needs it calls this first; the static flag turns later calls into no-ops, so the
  // structures SQLite already holds are not rebuilt.
  static void Register() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    real_ = sqlite3_vfs_find(nullptr);
    // The copy carries the real functions and their private data, so calls not replaced below,
    // such as deleting a file or testing for it, work unchanged.
    vfs_ = *real_;
    vfs_.zName = kName;
    // SQLite allocates this many bytes for each open file: the wrapper first, the real file's
    // state right behind it. With 8-byte pointers File takes 16 bytes, so a real size of 120 would
    // give 136.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &Open;
    methods_.iVersion = 2;  // no memory-mapped reads: every read goes through xRead
    methods_.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    // The switch is read on each call, so arming a fault also affects files that are already open.
    methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return readFault ? readFault : Real(f)->pMethods->xRead(Real(f), b, n, o);
    };
    methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      return writeFault ? writeFault : Real(f)->pMethods->xWrite(Real(f), b, n, o);
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
    methods_.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
    methods_.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
    methods_.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
    methods_.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
    // The four shared-memory methods belong to version 2 of the method table. SQLite uses them for
    // the index of a write-ahead log, so they must reach the real file too.
    methods_.xShmMap = [](sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
      return Real(f)->pMethods->xShmMap(Real(f), i, sz, ext, p);
    };
    methods_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); };
    methods_.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
    methods_.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
    // The 0 keeps this from becoming the default, so a store opened without kName still uses the
    // real file system.
    ASSERT_EQ(sqlite3_vfs_register(&vfs_, 0), SQLITE_OK);
  }
  // The switches are static and outlive a test, so a fault left armed would hit the next store
  // opened through kName.
  static void Disarm() {
    openFault = readFault = writeFault = 0;
    readOnlyOpen = false;
  }

 private:
  // SQLite sees only a sqlite3_file pointer, and Real casts it back to File. That works only while
  // base is the first member.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<File*>(file);
    // SQLite calls xClose after a failed open if this pointer is set. It must be null before the
    // first failing return, because real is not filled in yet.
    f->base.pMethods = nullptr;
    if (openFault) return openFault;
    // f + 1 is the first byte after the wrapper, inside the space that szOsFile reserved.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // Journals and the write-ahead log keep their flags. The create flag has to go as well, since
    // SQLite allows it only together with read-write.
    if (readOnlyOpen && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    // The real open reports through outFlags what it granted, which is how SQLite learns that the
    // database is read-only.
    const int rc = real_->xOpen(real_, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    f->base.pMethods = &methods_;
    return SQLITE_OK;
  }
  static inline sqlite3_vfs* real_ = nullptr;
  static inline sqlite3_vfs vfs_{};
  static inline sqlite3_io_methods methods_{};
};

// The counterpart of the damaged-store test: when the system refuses access, the file may be
// perfectly good, so it must not be renamed or replaced and no line is logged.
TEST(SqlitePreferences, AStoreOutOfReachIsLeftAsItIsAndReadsBackOnceReachable) {
  FaultVfs::Register();
  struct Case {
    const char* name;
    int* fault;
    int code;
  };
  const Case cases[] = {
      {"permission denied", &FaultVfs::openFault, SQLITE_CANTOPEN},
      {"the disk fails to read", &FaultVfs::readFault, SQLITE_IOERR_READ},
      {"the disk is full", &FaultVfs::writeFault, SQLITE_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "prefs.db";
    // The temporary store is closed at the end of this statement, so 7 is written through the real
    // file system before the fault is armed.
    SqlitePreferences(path).SetInt("next_level", 7);
    LogLines log;
    *c.fault = c.code;
    // Two outcomes pass: opening throws PreferencesUnavailable, or opening works and the first
    // write throws it. An exception of another type leaves the block and fails the test.
    try {
      // Opening may succeed when nothing needs writing; a write then fails, and says so.
      std::unique_ptr<SqlitePreferences> prefs = SqlitePreferences::OpenOrRecover(path, FaultVfs::kName);
      EXPECT_THROW(prefs->SetInt("next_level", 8), PreferencesUnavailable);
    } catch (const PreferencesUnavailable&) {
    }
    // By now the store opened in the block is destroyed. Without this the next case would run with
    // two faults armed.
    FaultVfs::Disarm();
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    // Reading 7, not 8, shows that the failed write left no trace in the file.
    EXPECT_EQ(SqlitePreferences::OpenOrRecover(path)->GetInt("next_level"), 7);
  }
  // No store yet and none can be written: nothing is set aside either.
  TempDir dir;
  const std::string path = dir / "prefs.db";
  FaultVfs::writeFault = SQLITE_FULL;
  // Creating a database needs writes, so here the failure has to come from opening itself and not
  // from a later set.
  EXPECT_THROW(SqlitePreferences::OpenOrRecover(path, FaultVfs::kName), PreferencesUnavailable);
  FaultVfs::Disarm();
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
}

TEST(SqlitePreferences, AStoreThatCanOnlyBeReadIsOutOfReachWhenOpened) {
  FaultVfs::Register();
  TempDir dir;
  const std::string path = dir / "prefs.db";
  SqlitePreferences(path).SetInt("next_level", 7);
  // Every later set would fail: the game must hear of it at start-up, not in play.
  FaultVfs::readOnlyOpen = true;
  // Unlike the full disk above, where the error may wait for the first write, a read-only store
  // has to be refused on opening.
  EXPECT_THROW(SqlitePreferences::OpenOrRecover(path, FaultVfs::kName), PreferencesUnavailable);
  FaultVfs::Disarm();
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
  EXPECT_EQ(SqlitePreferences(path).GetInt("next_level"), 7);
}

// The real store at `path`, with writes that fail while `failing` is set.
std::unique_ptr<Preferences> OpenFailing(const std::string& path, const bool& failing) {
  return std::make_unique<FailingPreferences>(std::make_unique<SqlitePreferences>(path), failing);
}

TEST(KeptPreferences, WritesThatFailInPlayAreKeptReadBackAndWrittenWhenTheStoreRecovers) {
  TempDir dir;
  const std::string path = dir / "prefs.db";
  bool failing = false;
  // The opener captures path and failing by reference, and the store it builds keeps the reference
  // to failing. Changing the local variable therefore switches the open store between working and
  // failing; both variables must outlive prefs.
  KeptPreferences prefs([&](Preferences::OpenFault&) { return OpenFailing(path, failing); });
  ASSERT_FALSE(prefs.TryOpen().has_value());
  prefs.SetInt("gone", 1);
  prefs.SetInt("next_level", 2);
  // At start-up a failed write throws (start-up stops and says why).
  failing = true;
  EXPECT_THROW(prefs.SetInt("next_level", 3), PreferencesUnavailable);
  // In play it is kept, read back, and the owner told.
  int told = 0;
  prefs.KeepFailedWrites([&told] { ++told; });
  EXPECT_NO_THROW(prefs.SetInt("next_level", 4));
  EXPECT_NO_THROW(prefs.SetString("name", "Anna"));
  EXPECT_NO_THROW(prefs.DeleteKey("gone"));
  EXPECT_NO_THROW(prefs.SetInts({{"daily_reward_time_stamp", 100}, {"daily_reward_continue_periods", 1}}));
  EXPECT_GE(told, 1);
  // The store underneath still holds 2 for this key and still has "gone", so these answers can
  // only come from the kept writes.
  EXPECT_EQ(prefs.GetInt("next_level"), 4);
  EXPECT_EQ(prefs.GetString("name"), "Anna");
  EXPECT_FALSE(prefs.HasKey("gone"));
  EXPECT_EQ(prefs.GetInt("daily_reward_continue_periods"), 1);
  EXPECT_FALSE(prefs.RetryKeptWrites()) << "the disk is still full";
  // One entry per key: next_level, name, the deletion of gone, and the two ints that were set in
  // one call, which makes 5. The failed retry removed none of them.
  EXPECT_EQ(prefs.KeptWrites(), 5u);
  failing = false;
  EXPECT_TRUE(prefs.RetryKeptWrites());
  EXPECT_EQ(prefs.KeptWrites(), 0u);
  // Nothing was dropped: a new launch reads every value.
  SqlitePreferences again(path);
  // A second store on the same file knows nothing of the kept writes, so what it reads has really
  // been written.
  EXPECT_EQ(again.GetInt("next_level"), 4);
  EXPECT_EQ(again.GetString("name"), "Anna");
  EXPECT_FALSE(again.HasKey("gone"));
  EXPECT_EQ(again.GetInt("daily_reward_time_stamp"), 100);
  EXPECT_EQ(again.GetInt("daily_reward_continue_periods"), 1);
}

TEST(KeptPreferences, AWriteAfterTheStoreRecoveredIsNotUndoneByAnOlderKeptOne) {
  TempDir dir;
  const std::string path = dir / "prefs.db";
  bool failing = true;
  KeptPreferences prefs([&](Preferences::OpenFault&) { return OpenFailing(path, failing); });
  // No callback is given, so failed writes have to be kept even when there is nobody to tell.
  prefs.KeepFailedWrites({});
  prefs.SetInt("num_lives", 4);
  prefs.SetInt("next_level", 9);
  failing = false;
  prefs.SetInt("num_lives", 3);  // written at once
  // Two writes were kept, num_lives 4 and next_level 9. The direct write of 3 drops the kept 4,
  // leaving one; otherwise the retry would put 4 back over 3.
  EXPECT_EQ(prefs.KeptWrites(), 1u);
  EXPECT_TRUE(prefs.RetryKeptWrites());
  EXPECT_EQ(prefs.GetInt("num_lives"), 3);
  EXPECT_EQ(prefs.GetInt("next_level"), 9);
}

TEST(KeptPreferences, AStoreThatDoesNotOpenSaysWhyAndOpensOnALaterTry) {
  bool shut = true;
  TempDir dir;
  // The return type is spelled out because the two returns differ: a pointer to SqlitePreferences
  // and a plain nullptr.
  KeptPreferences prefs([&](Preferences::OpenFault& fault) -> std::unique_ptr<Preferences> {
    if (!shut) return std::make_unique<SqlitePreferences>(dir / "prefs.db");
    fault.folder = dir.path();
    fault.problem = FileStore::WriteProblem::Denied;
    fault.message = "cannot open preferences database: permission denied";
    return nullptr;
  });
  auto fault = prefs.TryOpen();
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->folder, dir.path());
  EXPECT_EQ(fault->problem, FileStore::WriteProblem::Denied);
  // With no store open a read throws. Returning the fallback would look like a value that was
  // never set.
  EXPECT_THROW(prefs.GetInt("next_level"), std::runtime_error);
  // The opener sees this change through its reference, so the same object can try again without
  // being rebuilt.
  shut = false;
  EXPECT_FALSE(prefs.TryOpen().has_value());
  prefs.SetInt("next_level", 5);
  EXPECT_EQ(prefs.GetInt("next_level"), 5);
}

TEST(DataFolderLock, OneHolderPerFolderUntilItIsReleased) {
  TempDir dir;
  const std::string folder = dir / "data";
  // Held in an optional so that reset() can release the lock in the middle of the test.
  std::optional<DataFolderLock::Result> first = DataFolderLock::Acquire(folder);
  ASSERT_EQ(first->outcome, DataFolderLock::Outcome::Held) << first->message;
  // Both attempts come from one process, and the second must still be refused. A classic fcntl
  // record lock would not do that, since it belongs to the process as a whole.
  const DataFolderLock::Result second = DataFolderLock::Acquire(folder);
  EXPECT_EQ(second.outcome, DataFolderLock::Outcome::HeldElsewhere);
  EXPECT_FALSE(second.lock);
  EXPECT_NE(second.message.find(folder), std::string::npos) << second.message;
  EXPECT_EQ(DataFolderLock::Acquire(dir / "other").outcome, DataFolderLock::Outcome::Held);
  first.reset();
  EXPECT_EQ(DataFolderLock::Acquire(folder).outcome, DataFolderLock::Outcome::Held);
}

TEST(LocalFileStore, ReadTellsMissingOddAndReadableFilesApartInOneLook) {
  TempDir dir;
  LocalFileStore files(dir / "data");
  const std::string root = files.DataPath();
  ASSERT_TRUE(files.WriteAllText(root + "/save", "{}"));
  ASSERT_TRUE(files.CreateDirectory(root + "/folder"));
  ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
  using Status = FileStore::ReadResult::Status;
  // "/save/below" has a regular file as its parent, which the system reports differently from a
  // name that is absent, so it counts as Failed and not as Missing.
  const std::pair<const char*, Status> cases[] = {
      {"/save", Status::Read}, {"/nothing", Status::Missing}, {"/folder", Status::NotRegular},
      {"/fifo", Status::NotRegular}, {"/save/below", Status::Failed},  // a file where a folder should be
  };
  for (const auto& [name, status] : cases) {
    SCOPED_TRACE(name);
    const FileStore::ReadResult r = files.Read(root + name);
    EXPECT_EQ(r.status, status);
    if (status == Status::Read) {
      EXPECT_EQ(r.text, "{}");
    }
    if (status == Status::Failed) {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

TEST(LocalFileStore, ReadsOnlyRegularFilesUpToTheCap) {
  TempDir dir;
  LocalFileStore files(dir / "data");
  const std::string fifo = files.DataPath() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(files.ReadAllText(fifo).has_value());  // returns at once: no writer is waited for
  const std::string device = files.DataPath() + "/zero";
  // /dev/zero never ends, so a reader that followed the link without checking the file type would
  // run on until the cap or for ever.
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
  EXPECT_FALSE(files.ReadAllText(device).has_value());
  EXPECT_FALSE(files.ReadAllText(files.DataPath()).has_value());
  const std::string big = files.DataPath() + "/big";
  // One byte over the cap is refused outright, not cut short. Resized to exactly the cap, the file
  // is read whole, so the limit is inclusive.
  WriteRaw(big, std::string(FileStore::kMaxReadSize + 1, 'x'));
  EXPECT_FALSE(files.ReadAllText(big).has_value());
  std::filesystem::resize_file(big, FileStore::kMaxReadSize);
  EXPECT_EQ(files.ReadAllText(big)->size(), FileStore::kMaxReadSize);
  EXPECT_TRUE(files.PathExists(fifo));
  EXPECT_TRUE(files.MoveFile(fifo, fifo + ".kept"));
  // A plain rename would silently replace the target, and the FIFO moved there just before would
  // be lost.
  EXPECT_FALSE(files.MoveFile(big, fifo + ".kept"));  // never over something
  EXPECT_FALSE(files.PathExists(fifo));
}

TEST(LocalFileStore, DirectoriesFilesAndWholeFileText) {
  TempDir dir;
  LocalFileStore files(dir / "data");
  EXPECT_EQ(files.DataPath(), dir / "data");
  EXPECT_TRUE(files.DirectoryExists(files.DataPath()));
  struct stat st {};
  ASSERT_EQ(::stat(files.DataPath().c_str(), &st), 0);
  // The mask drops the file-type bits and leaves the permissions: the folder is open to its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string json = files.DataPath() + "/json";
  EXPECT_FALSE(files.DirectoryExists(json));
  EXPECT_TRUE(files.CreateDirectory(json + "/deep/er"));
  EXPECT_TRUE(files.DirectoryExists(json));

  const std::string file = json + "/Profile_1";
  EXPECT_FALSE(files.FileExists(file));
  EXPECT_FALSE(files.ReadAllText(file).has_value());
  ASSERT_TRUE(files.WriteAllText(file, "{\"coin\":1}"));
  EXPECT_TRUE(files.FileExists(file));
  EXPECT_FALSE(files.FileExists(json));  // a directory is not a file
  // The length is given because a plain C string would end at the zero byte and store only "a".
  ASSERT_TRUE(files.WriteAllText(file, std::string("a\0b", 3)));
  EXPECT_EQ(files.ReadAllText(file), std::string("a\0b", 3));
  ASSERT_TRUE(files.WriteAllText(file, ""));
  // An empty file reads as an empty text, while the missing file above gave no value at all.
  EXPECT_EQ(files.ReadAllText(file), "");

  // No temporary file is left behind by successful writes.
  int entries = 0;
  // Only regular files directly in this folder count. The "deep" folder adds 0 and Profile_1 adds
  // 1, so a leftover temporary file would make it 2.
  for (const auto& e : std::filesystem::directory_iterator(json)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);

  EXPECT_TRUE(files.DeleteFile(file));
  EXPECT_FALSE(files.FileExists(file));
  // Deleting a file that is already gone counts as success.
  EXPECT_TRUE(files.DeleteFile(file));
}

TEST(LocalFileStore, FailedWriteKeepsOldContent) {
  TempDir dir;
  LocalFileStore files(dir / "data");
  // The parent folder is missing, and WriteAllText does not create it.
  EXPECT_FALSE(files.WriteAllText(files.DataPath() + "/missing_dir/file", "x"));
  const std::string file = files.DataPath() + "/f";
  ASSERT_TRUE(files.WriteAllText(file, "old"));
  // A directory in the way of the rename makes the write fail; the file is untouched.
  const std::string blocked = files.DataPath() + "/blocked";
  ASSERT_TRUE(files.CreateDirectory(blocked + "/inner"));
  EXPECT_FALSE(files.WriteAllText(blocked, "new"));
  EXPECT_EQ(files.ReadAllText(file), "old");
}

TEST(DefaultDataDirectory, FollowsXdgDataHomeThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied now, because setenv may invalidate the pointers that getenv returned.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

  ::setenv("XDG_DATA_HOME", "/srv/xdg", 1);
  EXPECT_EQ(DefaultDataDirectory(), "/srv/xdg/jollop");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/player", 1);
  // A relative XDG_DATA_HOME is treated as if it were not set, so HOME decides.
  EXPECT_EQ(DefaultDataDirectory(), "/home/player/.local/share/jollop");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DefaultDataDirectory(), "/home/player/.local/share/jollop");

  // The old pointers are only compared with null here, to tell a variable that was unset from an
  // empty one; the text comes from the copies.
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
}  // namespace jollop::platform::desktop
