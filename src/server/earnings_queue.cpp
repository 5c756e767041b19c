/*
 * Collects credits and spends as records and keeps them in a JSON file until their ids are
 * forgotten. Earned and Spent build a record, Add gives it an id and saves the whole list, and
 * Pending or PendingJson hand the list out. Methods that use the list call Load first, which reads
 * the file once per path. Expectations and the noted receipt describe a coming credit and live in
 * memory only.
 */
#include "server/earnings_queue.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/instances.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "server/net_manager.h"

namespace jollop::server {
namespace {

EarningsQueue* g_queue = nullptr;
const engine::InstanceReset kReset([] { EarningsQueue::ResetInstance(); });

// Without a file store the path is empty; Load then leaves an empty list and Save does nothing.
std::string QueuePath() {
  platform::FileStore* files = platform::Current().files;
  return files ? files->DataPath() + EarningsQueue::kRelativePath : std::string();
}

}  // namespace

EarningsQueue& EarningsQueue::Instance() {
  if (!g_queue) g_queue = new EarningsQueue();
  return *g_queue;
}

void EarningsQueue::ResetInstance() {
  delete g_queue;
  g_queue = nullptr;
}

void EarningsQueue::Load() {
  // A different data directory (another profile store) has its own queue.
  const std::string path = QueuePath();
  if (loaded_ && path == path_) return;
  // Set before reading, so a missing or unreadable file is not tried again on every call.
  loaded_ = true;
  path_ = path;
  pending_.clear();
  platform::FileStore* files = platform::Current().files;
  if (!files || path_.empty()) return;
  const auto text = files->ReadAllText(path_);
  if (!text) return;
  // Text that fails to parse gives a discarded value, which is no array either, so both cases end
  // in the branch below.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_array()) {
    platform::LogError("earnings: the queue file is unreadable; starting a new one");
    return;
  }
  for (const auto& r : json) {
    // A record without a text id is skipped, as Forget and the duplicate test work by id alone.
    if (!r.is_object() || !r.contains("Id") || !r["Id"].is_string()) continue;
    Earning e;
    e.id = r["Id"].get<std::string>();
    e.kind = r.value("Kind", std::string("booster"));
    e.coins = r.value("Coin", 0);
    e.dollars = r.value("Dollar", 0.0f);
    if (r.contains("Level") && r["Level"].is_number_integer()) e.level = r["Level"].get<int>();
    if (r.contains("Stars") && r["Stars"].is_number_integer()) e.stars = r["Stars"].get<int>();
    e.receipt = r.value("Receipt", std::string());
    pending_.push_back(std::move(e));
  }
}

std::string EarningsQueue::PendingJson() {
  Load();
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Earning& e : pending_) {
    nlohmann::ordered_json r{{"Id", e.id}, {"Kind", e.kind}, {"Coin", e.coins}, {"Dollar", e.dollars}};
    if (e.level) r["Level"] = *e.level;
    if (e.stars) r["Stars"] = *e.stars;
    if (!e.receipt.empty()) r["Receipt"] = e.receipt;
    list.push_back(std::move(r));
  }
  return list.dump();
}

void EarningsQueue::Save() {
  platform::FileStore* files = platform::Current().files;
  if (!files || path_.empty()) return;
  files->CreateDirectory(path_.substr(0, path_.rfind('/')));
  // PendingJson calls Load again, which returns at once while the path is unchanged.
  if (!files->WriteAllText(path_, PendingJson()))
    platform::LogError("earnings: the queue could not be saved");
}

void EarningsQueue::Add(Earning earning, std::string_view id) {
  Load();
  // The id is compared with waiting records only; once forgotten, the same id is accepted here
  // again.
  if (!id.empty() && std::any_of(pending_.begin(), pending_.end(), [id](const Earning& e) { return e.id == id; })) return;
  earning.id = id.empty() ? NetManager::RandomId() : std::string(id);
  pending_.push_back(std::move(earning));
  Save();
}

void EarningsQueue::Expect(std::string kind, std::optional<int> level, std::optional<int> stars) {
  expected_.push_back({std::move(kind), level, stars});
}

void EarningsQueue::NoteReceipt(std::string receipt) { receipt_ = std::move(receipt); }

void EarningsQueue::Earned(int coins, float dollars, std::string_view offerId) {
  // A credit of nothing returns before it uses up an expectation or the receipt. With -5 coins and
  // 0.5 dollars the record holds 0 coins and 0.5 dollars.
  if (coins <= 0 && dollars <= 0) return;
  Earning e;
  e.coins = std::max(0, coins);
  e.dollars = std::max(0.0f, dollars);
  // Taking the receipt empties it, so it goes with one credit only.
  e.receipt = std::exchange(receipt_, std::string());
  // Expectations are used in the order they were added, one per credit.
  if (!expected_.empty()) {
    e.kind = expected_.front().kind;
    e.level = expected_.front().level;
    e.stars = expected_.front().stars;
    expected_.erase(expected_.begin());
  } else {
    e.kind = e.receipt.empty() ? "booster" : "video";
  }
  Add(std::move(e), offerId);
}

void EarningsQueue::Spent(int coins, float dollars, std::string_view purchaseId) {
  if (coins <= 0 && dollars <= 0) return;
  Earning e;
  e.kind = "spend";
  // A spend of 50 coins is stored as -50, so the pending sums are net amounts.
  e.coins = -std::max(0, coins);
  e.dollars = -std::max(0.0f, dollars);
  Add(std::move(e), purchaseId);
}

std::vector<Earning> EarningsQueue::Pending() {
  Load();
  return pending_;
}

void EarningsQueue::Forget(const std::vector<std::string>& ids) {
  Load();
  const auto before = pending_.size();
  std::erase_if(pending_, [&ids](const Earning& e) { return std::find(ids.begin(), ids.end(), e.id) != ids.end(); });
  // The file is rewritten only when a record really went.
  if (pending_.size() != before) Save();
}

int EarningsQueue::PendingCoins() {
  Load();
  long long sum = 0;
  for (const Earning& e : pending_) sum += e.coins;
  // Summed in 64 bits and then limited: two records of 2000000000 coins give 2147483647 instead of
  // wrapping.
  return static_cast<int>(std::clamp<long long>(sum, -2147483647LL, 2147483647LL));
}

float EarningsQueue::PendingDollars() {
  Load();
  double sum = 0;
  for (const Earning& e : pending_) sum += e.dollars;
  return static_cast<float>(sum);
}

}  // namespace jollop::server
