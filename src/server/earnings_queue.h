#pragma once
// The game's record of what it earned and spent since the server last took it: every
// credit and spend through the wallets becomes an earning record with a unique id, kept
// in a file of the app's data directory (written atomically at once), sent with every
// synchronisation and forgotten only when the server says it is done with it. So play
// without a connection is credited later, and nothing is lost or counted twice: the
// server takes each id once.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jollop::server {

struct Earning {
  std::string id;
  std::string kind;  // "level", "pass", "dollar", "signin", "wheel", "video", "booster", "continue", "spend"
  int coins = 0;     // a spend's are negative
  float dollars = 0;
  std::optional<int> level, stars;
  std::string receipt;  // the ad network's signed reward receipt, when an advert paid
};

class EarningsQueue {
 public:
  // The queue file, under the app's data directory.
  static constexpr const char* kRelativePath = "/earnings/queue.json";

  // The process-wide queue of the current data directory.
  static EarningsQueue& Instance();
  // Drops the in-memory queue, as a new launch of the game would; the file stays.
  static void ResetInstance();

  // The next credit through the wallets is of this kind (a level's win, the sign-in, ...);
  // a credit without one is recorded as "video" when an advert receipt is waiting, else
  // as "booster".
  void Expect(std::string kind, std::optional<int> level = {}, std::optional<int> stars = {});
  // The receipt of the rewarded advert just watched, for the credit it pays.
  void NoteReceipt(std::string receipt);

  // The wallets' hooks. A credit that pays an offer passes the offer's id, which becomes
  // the record's id: a second credit of that offer while its record waits here adds none,
  // and the server takes the id once.
  void Earned(int coins, float dollars, std::string_view offerId = {});
  // A spend for one purchase passes the purchase's id, likewise recorded once.
  void Spent(int coins, float dollars, std::string_view purchaseId = {});

  std::vector<Earning> Pending();
  // The pending records as the JSON array text of an EarningsData.
  std::string PendingJson();
  // The server is done with these ids.
  void Forget(const std::vector<std::string>& ids);
  // The net amounts the server has not taken yet (earned minus spent).
  int PendingCoins();
  float PendingDollars();

 private:
  struct Expectation {
    std::string kind;
    std::optional<int> level, stars;
  };
  void Load();
  void Save();
  void Add(Earning earning, std::string_view id = {});
  std::string path_;
  bool loaded_ = false;
  std::vector<Earning> pending_;
  std::vector<Expectation> expected_;
  std::string receipt_;
};

}  // namespace jollop::server
