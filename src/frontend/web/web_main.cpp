// The game in a web page. The page's script (page/jollop-page.js) loads this module, waits for
// main() to report ready, loads the saved files from browser storage once the tab may play,
// then calls jollop_start with the canvas size and the page's options and drives the frame
// loop from requestAnimationFrame through jollop_frame. Pointer and back-key input arrive
// between frames.
#include <emscripten.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/localisation/lt_localization.h"
#include "data/startup/text_resources.h"
#include "game/game_options.h"
#include "game/game_setup.h"
#include "engine/core/host.h"
#include "engine/ui.h"
#ifdef JOLLOP_PAGE_PROBE
#include "frontend/web/page_probe.h"
#include "progress/game/puzzle_match_manager.h"
#endif
#include "framework/views/ui_manager.h"
#include "frontend/web/web_audio.h"
#include "frontend/web/web_renderer.h"
#include "platform/browser/browser_file_store.h"
#include "platform/browser/browser_host_activity.h"
#include "platform/browser/browser_log.h"
#include "platform/browser/browser_preferences.h"
#include "platform/browser/fetch_web_client.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "screens/base_scene.h"
#include "progress/scenes/game_screens.h"

namespace {

namespace browser = jollop::platform::browser;
namespace web = jollop::frontend::web;

constexpr const char* kResourceDir = "/resources";  // packed into the page's data file

struct Game {
  browser::BrowserLogSink log;
  browser::BrowserPreferences prefs;
  std::unique_ptr<browser::BrowserFileStore> files;
  browser::FetchWebClient fetch;
  browser::BrowserHostActivity activity{"com.jollop.game", JOLLOP_VERSION, "Jollop"};
  web::WebRenderer renderer;
  std::unique_ptr<web::WebAudio> audio;
  std::unique_ptr<jollop::engine::Host> host;
  long frames = 0;
#ifdef JOLLOP_PAGE_PROBE
  std::string probe;
#endif
};

Game* game = nullptr;
#ifdef JOLLOP_PAGE_PROBE
bool holdHints = false;  // the test hook's jollop_probe_hold_hints
#endif

EM_JS(void, jollop_page_ready, (), { Module.jollopPage.ready(); });
EM_JS(void, jollop_page_toast, (const char* text), { Module.jollopPage.toast(UTF8ToString(text)); });
EM_JS(void, jollop_page_quit, (), { Module.jollopPage.quit(); });

// The page's options: the desktop's command-line options, one a line, made from the page's
// query ("?level=3&lang=FR" is --level 3 --lang FR). Refused options are dropped as a whole.
struct PageOptions {
  jollop::app::GameOptions options;
  std::string refused;  // why, when they were
};

PageOptions ParsePageOptions(const char* args) {
  std::vector<std::string> words{"jollop"};
  for (std::string_view rest = args ? args : ""; !rest.empty();) {
    const auto end = rest.find('\n');
    words.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  jollop::app::ParsedOptions parsed = jollop::app::ParseGameOptions(static_cast<int>(argv.size()), argv.data());
  if (parsed.status == jollop::app::ParsedOptions::Status::Error) return {{}, parsed.message.empty() ? "refused" : parsed.message};
  return {parsed.options, {}};
}

// Until the game starts (the page waits for its turn and its saved files), the page's own
// texts come from the game's tables in the language the game will choose: the page's
// --lang, else the browser's.
struct PageTexts {
  browser::BrowserHostActivity activity{"com.jollop.game", JOLLOP_VERSION, "Jollop"};
  bool ready = false;
};
PageTexts pageTexts;

}  // namespace

extern "C" {

// Builds the game on a canvas of width x height pixels. `args` are the page's options (see
// ParsePageOptions); the window size and the data folder are the page's own.
EMSCRIPTEN_KEEPALIVE int jollop_start(int width, int height, const char* args) {
  if (game) return 1;
  const PageOptions parsed = ParsePageOptions(args);
  const bool optionsRefused = !parsed.refused.empty();
  jollop::app::GameOptions options = parsed.options;
  options.width = width;
  options.height = height;
  options.resourceDir = kResourceDir;

  game = new Game;
  jollop::platform::SetLogSink(&game->log);
  jollop::platform::Services services = jollop::platform::Current();
  services.prefs = &game->prefs;
  try {
    game->files = std::make_unique<browser::BrowserFileStore>();
    services.files = game->files.get();
  } catch (const std::exception& e) {
    jollop::platform::LogError(std::string("Save files unavailable: ") + e.what());
  }
  services.web = &game->fetch;
  services.host = &game->activity;
  jollop::platform::SetCurrent(services);
  if (optionsRefused) jollop::platform::LogWarning("Page options ignored: " + parsed.refused);
  if (!options.language.empty()) game->activity.SetSystemLanguage(jollop::app::LanguageNameOfCode(options.language));

  web::WebAudio::Options audioOptions;
  audioOptions.mute = options.mute;
  game->audio = std::make_unique<web::WebAudio>(audioOptions);
  game->host = std::make_unique<jollop::engine::Host>(jollop::engine::HostOptions{width, height, kResourceDir});
  game->host->renderer = &game->renderer;
  game->host->audio = game->audio.get();
  jollop::app::SetUpGame(*game->host, options);
  return 1;
}

// One frame of `seconds` of real time.
EMSCRIPTEN_KEEPALIVE void jollop_frame(double seconds) {
  if (!game) return;
  for (std::string& toast : game->activity.DrainToasts()) jollop_page_toast(toast.c_str());
  game->host->Frame(seconds);
  game->audio->Update();
  ++game->frames;
#ifdef JOLLOP_PAGE_PROBE
  if (holdHints) web::HoldHint();
#endif
  if (game->activity.QuitRequested() || game->host->quitRequested) jollop_page_quit();
}

// The game's text for `key` in the player's language, for the page's own notices; `args` are
// the page's options, read for the language while the game has not started.
EMSCRIPTEN_KEEPALIVE const char* jollop_text(const char* key, const char* args) {
  static std::string text;
  if (!game && !pageTexts.ready) {
    const PageOptions parsed = ParsePageOptions(args);
    if (!parsed.options.language.empty())
      pageTexts.activity.SetSystemLanguage(jollop::app::LanguageNameOfCode(parsed.options.language));
    jollop::platform::Services services = jollop::platform::Current();
    services.host = &pageTexts.activity;
    jollop::platform::SetCurrent(services);
    jollop::data::TextResources::SetRoot(kResourceDir);
    jollop::data::LTLocalization::Init();
    pageTexts.ready = true;
  }
  text = jollop::data::LTLocalization::GetText(key ? key : "");
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int jollop_target_fps() { return game ? game->host->time().targetFrameRate() : 60; }

EMSCRIPTEN_KEEPALIVE void jollop_resize(int width, int height) {
  if (!game || width <= 0 || height <= 0) return;
  game->host->SetScreenSize(width, height);
  game->renderer.Invalidate();  // a resized canvas is blank
}

// Pointer input in canvas pixels from the upper-left: 0 press, 1 move, 2 release.
EMSCRIPTEN_KEEPALIVE void jollop_pointer(int kind, float x, float y) {
  if (!game) return;
  const jollop::engine::Vec2 p{x, static_cast<float>(game->host->screenHeight()) - y};
  auto& input = game->host->input();
  if (kind == 0) input.PressPointer(p);
  else if (kind == 2) input.ReleasePointer(p);
  else input.MovePointer(p);
}

// The back key (Escape, or the browser's back when `browserBack`). The browser's back
// returns 0 and does nothing when the game has nothing to go back from (its home screen with
// no popup open): the page is left instead of asking to quit, as any page's back does.
EMSCRIPTEN_KEEPALIVE int jollop_back(int browserBack) {
  if (!game) return 0;
  jollop::engine::Scene& scene = game->host->activeScene();
  if (browserBack && scene.name() == jollop::progress::kHomeScene) {
    const jollop::progress::BaseScene* home = nullptr;
    for (std::size_t i = 0; i < scene.rootCount() && !home; ++i)
      home = scene.root(i)->GetComponentInChildren<jollop::progress::BaseScene>();
    if (home && !home->HasPopup() && !jollop::framework::ContextManager::Instance().HaveActiveWindow()) return 0;
  }
  game->host->input().PressBack();
  return 1;
}

// Typing into the focused input field: 0 typed text (UTF-8), 1 Backspace, 2 Enter.
EMSCRIPTEN_KEEPALIVE void jollop_key(int kind, const char* text) {
  if (!game) return;
  auto& events = game->host->events();
  if (kind == 0 && text) events.TypeText(text);
  else if (kind == 1 && events.focused()) events.TypeText("\b");
  else if (kind == 2)
    if (jollop::engine::InputField* field = events.focused()) field->EndEdit();
}

}  // extern "C"

namespace jollop::frontend::web {
// The running game's host, for the level editor's exports (null before jollop_start).
engine::Host* RunningHost() { return game ? game->host.get() : nullptr; }
}  // namespace jollop::frontend::web

extern "C" {

#ifdef JOLLOP_PAGE_PROBE
// Test build only: sends a GET through the game's web client; its outcome shows in the probe's
// "requests" list once the frame loop has delivered it.
EMSCRIPTEN_KEEPALIVE void jollop_probe_request(const char* url, double timeoutSeconds) {
  if (!game) return;
  jollop::platform::WebRequest request;
  request.url = url;
  request.timeoutSeconds = timeoutSeconds;
  const std::string asked = url;
  jollop::platform::Web().Send(std::move(request), [asked](const jollop::platform::WebResponse& r) {
    web::RecordRequestOutcome(asked, r);
  });
}

// Test build only: while `hold` is set no hint shows on the board (see HoldHint).
EMSCRIPTEN_KEEPALIVE void jollop_probe_hold_hints(int hold) { holdHints = hold != 0; }

// Test build only: coins through the game's wallet, saved and announced as a win's are.
EMSCRIPTEN_KEEPALIVE void jollop_probe_add_coins(int amount) {
  if (jollop::progress::PuzzleMatchManager* m = jollop::progress::PuzzleMatchManager::instance)
    m->coinsSystem.BuyCoins(amount);
}

EMSCRIPTEN_KEEPALIVE const char* jollop_probe() {
  if (!game) return "{}";
  game->probe = web::ProbeState(*game->host, game->frames);
  return game->probe.c_str();
}
#endif

}  // extern "C"

int main() {
  jollop_page_ready();
  return 0;
}
