#pragma once
// The host activity: what the phone's app shell offers the game.
#include <string>
#include <string_view>

namespace jollop::platform {

class HostActivity {
 public:
  virtual ~HostActivity() = default;
  // Queues a long-duration system toast; returns at once.
  virtual void ShowToast(std::string_view message) = 0;
  // Opens a web address or a mailto: link in the platform's default handler.
  virtual void OpenUrl(std::string_view url) = 0;
  virtual void Quit() = 0;
  virtual std::string DeviceUniqueId() = 0;
  // The system language as an English name in PascalCase, one of: "Afrikaans", "Arabic",
  // "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "ChineseSimplified",
  // "ChineseTraditional", "Czech", "Danish", "Dutch", "English", "Estonian", "Faroese",
  // "Finnish", "French", "German", "Greek", "Hebrew", "Hungarian", "Icelandic", "Indonesian",
  // "Italian", "Japanese", "Korean", "Latvian", "Lithuanian", "Norwegian", "Polish",
  // "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak", "Slovenian", "Spanish",
  // "Swedish", "Thai", "Turkish", "Ukrainian", "Vietnamese", or "Unknown". The localisation
  // (data::LTLocalization) gives its own table to Chinese (all three forms), French, German,
  // Italian, Russian, Spanish, Portuguese, Thai and Turkish, and English to everything else.
  virtual std::string SystemLanguage() = 0;
  virtual std::string PackageId() = 0;
  virtual std::string AppVersion() = 0;
  virtual std::string ProductName() = 0;
};

}  // namespace jollop::platform
