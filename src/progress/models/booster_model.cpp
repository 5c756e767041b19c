#include "progress/models/booster_model.h"

#include <limits>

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
  _OnBoosterCountChangeHandler.Invoke(type);
}

void BoosterModel::UseBoosterCountByType(int type) {
  if (!Valid(type)) return;
  const int count = GetBoosterCountByType(type);
  // A stored count may hold any value; the smallest int stays put rather than wrapping.
  SetBoosterCountByType(type, count > std::numeric_limits<int>::min() ? count - 1 : count);
}

}  // namespace jollop::progress
