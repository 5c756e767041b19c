/*
 * Loads the packed tables into one process-wide container and joins them with the player's saved
 * state. Init makes its object current and runs Load, which deciphers and parses into a local
 * container, restores the saves, settles dollar rewards, and only then moves the result into the
 * members. Saved state can also leave and enter as a snapshot, an array of two quoted strings that
 * each hold JSON; SingleQuoted writes those strings and QuotedArrayParser reads them back.
 */
#include "data/tables/game_data.h"

#include <memory>
#include <stdexcept>

#include "engine/core/instances.h"
#include "data/saves/save_file.h"
#include "data/tables/table_pack.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "platform/platform.h"

namespace jollop::data {
namespace {

// Owns just the container that Instance() made. g_current may instead point at an object owned
// elsewhere that ran Init, so the two can differ.
std::unique_ptr<GameData> g_owned;
GameData* g_current = nullptr;

// Lead byte first, then six bits per continuation byte: 0x20ac takes the third branch and gives e2
// 82 ac. Surrogates must be combined or refused before this call, as they are not checked here.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// One forward pass over the text with i_ as the cursor. A failed step may leave the cursor moved,
// which is harmless because each failure ends the whole parse with nullopt. The text is only
// viewed, so it must outlive the parser.
class QuotedArrayParser {
 public:
  explicit QuotedArrayParser(std::string_view text) : s_(text) {}

  std::optional<std::vector<std::string>> Parse() {
    std::vector<std::string> items;
    SkipSpace();
    if (!Take('[')) return std::nullopt;
    SkipSpace();
    // "[]" is a valid empty list. The loop below wants a string after each comma, so "['a',]" is
    // refused.
    if (Take(']')) return End(items);
    for (;;) {
      SkipSpace();
      auto item = String();
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      SkipSpace();
      if (Take(']')) return End(items);
      if (!Take(',')) return std::nullopt;
    }
  }

 private:
  std::optional<std::vector<std::string>> End(std::vector<std::string>& items) {
    SkipSpace();
    // Anything but white space after the closing bracket voids the whole array.
    if (i_ != s_.size()) return std::nullopt;
    return std::move(items);
  }
  void SkipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
  }
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  std::optional<std::uint32_t> Hex4() {
    // Checked up front, so the loop can read four characters without testing the end each time.
    if (i_ + 4 > s_.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return std::nullopt;
    }
    return v;
  }
  // Ends only at the same kind of quote that opened it, so "it's" needs no escape inside double
  // quotes. Raw line breaks and tabs are accepted as they stand.
  std::optional<std::string> String() {
    if (i_ >= s_.size() || (s_[i_] != '\'' && s_[i_] != '"')) return std::nullopt;
    const char quote = s_[i_++];
    std::string out;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == quote) return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      const char e = s_[i_++];
      switch (e) {
        case '"': case '\'': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto cp = Hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xd800 && *cp <= 0xdbff) {
            if (!(Take('\\') && Take('u'))) return std::nullopt;
            auto low = Hex4();
            if (!low || *low < 0xdc00 || *low > 0xdfff) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xd800) << 10) + (*low - 0xdc00);
          } else if (*cp >= 0xdc00 && *cp <= 0xdfff) {
            // A low surrogate with no high one before it has no character to stand for.
            return std::nullopt;
          }
          AppendUtf8(out, *cp);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;  // unterminated
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<std::vector<std::string>> ParseQuotedStringArray(std::string_view text) {
  return QuotedArrayParser(text).Parse();
}

// Doubling the backslashes keeps the escapes of the inner JSON intact: \n travels as \\n, and
// ParseQuotedStringArray turns it back into \n for the JSON parser to read.
std::string SingleQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// The container made here has not run Init, so its lists are empty and MainProfile() and
// GlobalConsts() throw on it.
GameData& GameData::Instance() {
  if (!g_current) {
    g_owned = std::make_unique<GameData>();
    g_current = g_owned.get();
  }
  return *g_current;
}

void GameData::ResetInstance() {
  // The pointer is cleared before the object goes. A container owned elsewhere is only forgotten,
  // not destroyed; references from an owned one dangle after this.
  g_current = nullptr;
  g_owned.reset();
}

GameData::~GameData() {
  // The test matters for the temporary container in Load: it is never current, so its destruction
  // must leave the pointer to the real one alone.
  if (g_current == this) g_current = nullptr;
}

void GameData::Init() {
  // Stays in effect even when Load throws: Instance() then returns this object with the table
  // members it had before the call.
  g_current = this;
  try {
    Load();
  } catch (const std::exception& e) {
    platform::LogError(e.what());
    throw;
  }
}

// The index fixes which type a table is parsed as, in the same order that TablePack::Validate
// uses. A fault in a later table leaves the earlier lists filled, which is why Load calls this on
// a temporary object.
void GameData::ParseTables(const std::vector<std::string>& tables) {
  if (tables.size() < TablePack::kTableCount)
    throw TableError("table data fault: resource " + std::string(kResourcePath) + " holds " +
                     std::to_string(tables.size()) + " tables, needs 6");
  table_detail::Parse(tables[0], claimTimerDataList, claimTimerDataDictionary);
  table_detail::Parse(tables[1], globalConstDataList, globalConstDataDictionary);
  table_detail::Parse(tables[2], iapProductList, iapProductDictionary);
  table_detail::Parse(tables[3], profileList, profileDictionary);
  table_detail::Parse(tables[4], signInDataList, signInDataDictionary);
  table_detail::Parse(tables[5], stageDataList, stageDataDictionary);
  // The game reads the first row of these two everywhere.
  if (globalConstDataList.empty()) throw TableError("table data fault: GlobalConstData has no rows");
  // Load takes front() of this list right after the restores, so an empty one has to be stopped
  // here.
  if (profileList.empty()) throw TableError("table data fault: Profile has no rows");
}

void GameData::Load() {
  platform::FileStore& files = platform::Files();
  const std::string jsonDir = files.DataPath() + "/json";
  if (!files.DirectoryExists(jsonDir) && !files.CreateDirectory(jsonDir))
    throw SaveFileUnavailable("cannot create the save directory " + jsonDir, jsonDir);
  // A write cut short by a kill leaves its temporary file; nothing ever reads one.
  files.RemoveStaleTemporaryFiles(jsonDir);

  std::vector<std::string> pieces;
  {
    std::optional<std::string> resource = TextResources::Load(kResourcePath);
    if (!resource) throw TableError(std::string("table data fault: resource ") + kResourcePath + " is missing");
    std::string key;
    try {
      key = Utility::DataKey();
    } catch (const std::exception& e) {
      // Failures of the key and of the deciphering are both rethrown as TableError, so a caller of
      // Init sees one type for faults of the table data.
      throw TableError(std::string("table data fault: no usable data key: ") + e.what());
    }
    try {
      pieces = TablePack::Unpack(*resource, key);
    } catch (const CryptoError& e) {
      throw TableError(std::string("table data fault: resource ") + kResourcePath + " does not decipher: " + e.what());
    }
  }  // the resource text is released here
  // Every table is parsed before any save file is touched, so a damaged resource
  // leaves the saves as they were.
  GameData loaded;
  loaded.ParseTables(pieces);
  // Both restores have to come before the reward check below, which compares the saved marks of
  // the stages with the saved payments of the profile.
  for (auto& profile : loaded.profileList) profile->RestoreOrCreate();
  for (auto& stage : loaded.stageDataList) stage->RestoreOrCreate();
  // A dollar reward is paid first and marked taken right after; a game that ended between
  // the two left the payment on record in the profile: the mark follows it now.
  const Profile& paidBy = *loaded.profileList.front();
  for (auto& stage : loaded.stageDataList) {
    // Skips stages already marked and stages with no payment on record; what remains was paid but
    // not marked. Without the mark the stage would still count as not taken.
    if (stage->DollarFinish() == 1 || !paidBy.Credited(stage->DollarOfferId())) continue;
    platform::LogInfo("level " + stage->id + "'s dollar reward was paid when the game last ended; marked as taken");
    stage->SetDollarFinish(1);
  }

  // Reached only when nothing above threw, so a failed load leaves the members as they were. Each
  // list moves together with its dictionary, because both refer to the same records.
  claimTimerDataList = std::move(loaded.claimTimerDataList);
  globalConstDataList = std::move(loaded.globalConstDataList);
  iapProductList = std::move(loaded.iapProductList);
  profileList = std::move(loaded.profileList);
  signInDataList = std::move(loaded.signInDataList);
  stageDataList = std::move(loaded.stageDataList);
  claimTimerDataDictionary = std::move(loaded.claimTimerDataDictionary);
  globalConstDataDictionary = std::move(loaded.globalConstDataDictionary);
  iapProductDictionary = std::move(loaded.iapProductDictionary);
  profileDictionary = std::move(loaded.profileDictionary);
  signInDataDictionary = std::move(loaded.signInDataDictionary);
  stageDataDictionary = std::move(loaded.stageDataDictionary);
}

// The position in the array is the only thing that tells the halves apart: profiles first, stages
// second, as WriteStorageJson expects.
std::string GameData::ReadStorageJson() const {
  return "[" + SingleQuoted(ProfileManager::SerializeObject(profileList)) + "," +
         SingleQuoted(StageDataManager::SerializeObject(stageDataList)) + "]";
}

void GameData::WriteStorageJson(std::string_view snapshot) {
  auto halves = ParseQuotedStringArray(snapshot);
  if (!halves) {
    platform::LogWarning("storage import stopped: the snapshot is not an array of strings");
    return;
  }
  // The returned flags are ignored, so a fault in the profiles does not keep the stages from being
  // applied. A snapshot with one string touches only the profiles, and strings past the second are
  // ignored.
  if (halves->size() > 0) ProfileManager::DeserializeObject((*halves)[0], profileList);
  if (halves->size() > 1) StageDataManager::DeserializeObject((*halves)[1], stageDataList);
}

Profile& GameData::MainProfile() const {
  if (profileList.empty()) throw std::logic_error("GameData has no profile (Init not run or failed)");
  return *profileList.front();
}

const GlobalConstData& GameData::GlobalConsts() const {
  if (globalConstDataList.empty()) throw std::logic_error("GameData has no global constants (Init not run or failed)");
  return *globalConstDataList.front();
}

// Each new engine host starts from a fresh instance.
const engine::InstanceReset kGameDataReset([] { GameData::ResetInstance(); });

}  // namespace jollop::data
