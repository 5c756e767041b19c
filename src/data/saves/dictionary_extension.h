#pragma once
// AddOrReplace on any map-like dictionary: sets the entry whether or not the key exists
// and returns the dictionary, so calls chain.
#include <utility>

namespace jollop::data {

struct DictionaryExtension {
  template <typename Dict, typename Key, typename Value>
  static Dict& AddOrReplace(Dict& dict, Key&& key, Value&& value) {
    dict.insert_or_assign(std::forward<Key>(key), std::forward<Value>(value));
    return dict;
  }
};

}  // namespace jollop::data
