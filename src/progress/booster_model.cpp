/*
 * Counts boosters per type in the preferences, with counts_ as a copy that reads and writes bring
 * up to date. Changes go through SetBoosterCountByType, which stores the count and then tells the
 * listeners which type changed.
 */
#include "progress/booster_model.h"

#include "platform/platform.h"

namespace jollop::progress {

BoosterModel::BoosterModel() {
  for (int t = 0; t < kTypeCount; ++t) counts_[static_cast<std::size_t>(t)] = platform::Prefs().GetInt(KeyFor(t));
}

bool BoosterModel::Valid(int type) const {
  if (type >= 0 && type < kTypeCount) return true;
  platform::LogError("炸弹索引不正确：" + std::to_string(type));
  return false;
}

int BoosterModel::GetBoosterCountByType(int type) {
  if (!Valid(type)) return 0;
  // The key is the truth; re-read it so that a count written elsewhere is seen too.
  int& count = counts_[static_cast<std::size_t>(type)];
  count = platform::Prefs().GetInt(KeyFor(type));
  return count;
}

void BoosterModel::SetBoosterCountByType(int type, int count) {
  if (!Valid(type)) return;
  counts_[static_cast<std::size_t>(type)] = count;
  platform::Prefs().SetInt(KeyFor(type), count);
  // Comes last, so that a listener asking for the count already gets the new one.
  _OnBoosterCountChangeHandler.Invoke(type);
}

void BoosterModel::UseBoosterCountByType(int type) {
  if (!Valid(type)) return;
  SetBoosterCountByType(type, GetBoosterCountByType(type) - 1);
}

}  // namespace jollop::progress
