// jollop-gallery OUT_DIR [--lang CODE]... [--only NAME]... [--check-text]: renders every scene
// and popup of the gallery offscreen, each over its usual scene with realistic data, one PNG
// per entry named after its scene or popup path (OUT_DIR/HomeScene.png,
// OUT_DIR/Popups/StartGamePopup.png). Languages other than English go to OUT_DIR/<CODE>/.
// --check-text also lays out every text of every picture as the painter does and reports each
// one whose ink leaves its box (a word wider than the box, or more lines than it holds);
// the exit status is then 1.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/gallery/gallery.h"
#include "game/desktop_services.h"
#include "board/bots/memory_preferences.h"
#include "platform/desktop/desktop_host_activity.h"
#include "platform/stand_ins/memory_file_store.h"
#include "game/game_options.h"
#include "game/game_setup.h"
#include "engine/core/host.h"
#include "engine/render/text_fit.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "platform/command_line.h"
#include "platform/desktop/resource_location.h"
#include "platform/log.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 540, kHeight = 960;
constexpr double kStep = 1.0 / 60.0;

// The texts of a frame whose ink, laid out as the painter lays it out, leaves the text's box.
std::vector<std::string> MisfitTexts(const jollop::engine::DrawList& list, const jollop::engine::TextMeasure& measure) {
  using jollop::engine::DrawItem;
  std::vector<std::string> found;
  constexpr float kSlack = 1.0f;  // pixels: rounding of the font's whole-pixel sizes
  for (const DrawItem& item : list.items) {
    if (item.kind != DrawItem::Kind::Text || item.text.empty() || item.color.a <= 0 || !(item.fontSize >= 1)) continue;
    const jollop::engine::Vec2 box{std::abs(item.size.x), std::abs(item.size.y)};
    const float px = item.bestFit ? jollop::engine::BestFitFontSize(item.text, item.fontSize, item.minFontSize, box, measure)
                                  : item.fontSize;
    const jollop::engine::Vec2 ink = jollop::engine::WrappedTextSize(item.text, px, box.x, measure);
    if (ink.x <= box.x + kSlack && ink.y <= box.y + kSlack) continue;
    const std::size_t lines = jollop::engine::WrapLines(item.text, px, box.x, measure).size();
    char what[160];
    std::snprintf(what, sizeof what, "needs %.0fx%.0f (%zu line%s at %.0f px) in a %.0fx%.0f box", ink.x, ink.y, lines,
                  lines == 1 ? "" : "s", px, box.x, box.y);
    found.push_back("\"" + item.text + "\" " + what + (ink.x > box.x + kSlack ? ": a word is wider than the box" : ""));
  }
  return found;
}

bool Render(const jollop::app::GalleryEntry& entry, const std::string& language, const fs::path& outDir,
            jollop::frontend::OffscreenTarget& target, jollop::frontend::SdlRenderer& renderer, std::string* error,
            std::vector<std::string>* misfits) {
  std::error_code ec;
  bool ok = false;
  {
    // A made-up player in memory, offline: the server clock falls back to the device's.
    jollop::board::MemoryPreferences prefs;
    jollop::platform::sim::MemoryFileStore files;
    jollop::platform::desktop::DesktopHostActivity activity(jollop::app::kPackageId, "gallery", jollop::app::kProductName,
                                                            (fs::temp_directory_path() / "jollop-gallery-device").string());
    activity.SetSystemLanguage(jollop::app::LanguageNameOfCode(language));
    const jollop::platform::Services previous = jollop::platform::Current();
    jollop::platform::Services s;
    s.prefs = &prefs;
    s.files = &files;
    s.host = &activity;
    jollop::platform::SetCurrent(s);
    if (entry.prepare) entry.prepare(prefs);
    jollop::app::GameOptions options;
    options.resourceDir = jollop::platform::desktop::FindResourceDirectory();
    options.scene = entry.scene;
    jollop::engine::Host host({kWidth, kHeight, options.resourceDir});
    // Only the last frames are drawn: the picture needs nothing earlier.
    jollop::app::SetUpGame(host, options);
    // Start-up (tables, saves, the server time with its time-out) then the scene itself.
    for (int f = 0; f < 60 * 12 && host.activeScene().name() != entry.scene; ++f) host.Frame(kStep);
    for (int f = 0; f < 90; ++f) host.Frame(kStep);  // the fade ends
    if (host.activeScene().name() != entry.scene) {
      *error = "the scene " + entry.scene + " did not open";
    } else {
      if (entry.open) entry.open(host);
      const int settle = static_cast<int>(entry.settleSeconds * 60);
      for (int f = 0; f < settle; ++f) {
        if (f == settle - 3) host.renderer = &renderer;
        host.Frame(kStep);
      }
      if (misfits)
        *misfits = MisfitTexts(host.BuildDrawList(),
                               [&renderer](std::string_view t, float px) { return renderer.MeasureText(t, px); });
      const fs::path png = outDir / (entry.name + ".png");
      fs::create_directories(png.parent_path(), ec);
      ok = target.SavePng(png.string(), error);
    }
    host.renderer = nullptr;
    jollop::platform::SetCurrent(previous);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::vector<std::string> onlyNames;
  std::vector<std::string> languages;
  CLI::App app(
      "Writes one PNG per scene and popup (languages: EN, CN, FR, GE, IT, RU, SP, PT, TA, TK; default EN; a "
      "language other than EN goes to OUT_DIR/CODE/). --check-text reports every text whose ink leaves its box "
      "and then exits with 1.",
      "jollop-gallery");
  jollop::platform::PrepareApp(app);
  app.add_option("OUT_DIR", out, "the folder to write into")->required()->check(jollop::platform::PathValue());
  app.add_option("--lang", languages, "a language to draw in; repeatable")->type_name("CODE")->allow_extra_args(false);
  app.add_option("--only", onlyNames, "draw only the entry NAME; repeatable")->type_name("NAME")->allow_extra_args(false);
  bool checkText = false;
  app.add_flag("--check-text", checkText, "report every text whose ink leaves its box; exit with 1 when any does");
  const auto check = [&languages] {
    for (const std::string& v : languages)
      if (jollop::app::LanguageNameOfCode(v).empty()) throw jollop::platform::UsageError("unknown language '" + v + "'");
  };
  if (auto code = jollop::platform::ParseCommandLine(app, argc, argv, check)) return *code;
  const std::set<std::string> only(onlyNames.begin(), onlyNames.end());
  if (languages.empty()) languages.push_back("EN");
  const auto entries = jollop::app::GalleryEntries();
  // One drawing target for every picture: fonts and images are made once.
  std::string error;
  auto target = jollop::frontend::OffscreenTarget::Create(kWidth, kHeight, &error);
  if (!target) {
    std::fprintf(stderr, "jollop-gallery: %s\n", error.c_str());
    return 1;
  }
  auto renderer = std::make_unique<jollop::frontend::SdlRenderer>(target->renderer());
  jollop::app::SetTextMeasure([r = renderer.get()](const std::string& t, float size) { return r->MeasureText(t, size); });
  int written = 0, failed = 0, misfitTexts = 0;
  for (const std::string& language : languages) {
    const fs::path dir = language == "EN" ? fs::path(out) : fs::path(out) / language;
    for (const auto& entry : entries) {
      if (!only.empty() && !only.count(entry.name)) continue;
      error.clear();
      std::vector<std::string> misfits;
      if (Render(entry, language, dir, *target, *renderer, &error, checkText ? &misfits : nullptr)) {
        ++written;
        std::printf("%s/%s.png\n", dir.string().c_str(), entry.name.c_str());
        for (const std::string& m : misfits)
          std::fprintf(stderr, "jollop-gallery: text leaves its box: %s %s: %s\n", language.c_str(), entry.name.c_str(),
                       m.c_str());
        misfitTexts += static_cast<int>(misfits.size());
      } else {
        ++failed;
        std::fprintf(stderr, "jollop-gallery: %s (%s): %s\n", entry.name.c_str(), language.c_str(), error.c_str());
      }
    }
  }
  renderer.reset();
  std::fflush(stdout);
  if (written == 0 && failed == 0) {
    std::fprintf(stderr, "jollop-gallery: no entry has the name asked for\n");
    return jollop::platform::kUsageExit;
  }
  if (misfitTexts > 0) std::fprintf(stderr, "jollop-gallery: %d texts leave their boxes\n", misfitTexts);
  return failed == 0 && misfitTexts == 0 ? 0 : 1;
}
