#pragma once
// The stock of the four in-level boosters, always equal to the preference keys
// "num_boosters_" + type. A type outside 0..3 logs "炸弹索引不正确：" + type; getting it
// gives 0 and setting or using it changes nothing.
#include <array>
#include <string>
#include <type_traits>

#include "progress/models/listener_list.h"

namespace jollop::progress {

class BoosterModel {
 public:
  static constexpr int kTypeCount = 4;
  static std::string KeyFor(int type) { return "num_boosters_" + std::to_string(type); }

  BoosterModel();

  int GetBoosterCountByType(int type);
  template <typename E>
    requires std::is_enum_v<E>
  int GetBoosterCountByType(E type) {
    return GetBoosterCountByType(static_cast<int>(type));
  }
  // Stores the count and its key, then tells the listeners the type.
  void SetBoosterCountByType(int type, int count);
  template <typename E>
    requires std::is_enum_v<E>
  void SetBoosterCountByType(E type, int count) {
    SetBoosterCountByType(static_cast<int>(type), count);
  }
  // Count - 1 (no floor: callers only use a booster they have), key, listeners.
  void UseBoosterCountByType(int type);
  template <typename E>
    requires std::is_enum_v<E>
  void UseBoosterCountByType(E type) {
    UseBoosterCountByType(static_cast<int>(type));
  }

  ListenerList<int> _OnBoosterCountChangeHandler;

 private:
  bool Valid(int type) const;
  std::array<int, kTypeCount> counts_{};
};

}  // namespace jollop::progress
