// The desktop game: a portrait window (or an offscreen screenshot run) around the engine.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <system_error>

#include "game/desktop_services.h"
#include "game/game_options.h"
#include "game/game_setup.h"
#include "server/net_manager.h"
#include "engine/core/host.h"
#include "frontend/sdl/host/desktop_window.h"
#include "frontend/sdl/host/frame_loop.h"
#include "frontend/sdl/host/screen_shake.h"
#include "frontend/sdl/host/sdl_audio.h"
#include "frontend/sdl/host/sdl_renderer.h"
#include "platform/desktop/data_folder_lock.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/resource_location.h"
#include "platform/log.h"

namespace {

namespace fs = std::filesystem;
using jollop::app::GameOptions;

// Returns the exit status so that a caller can report and leave in one statement; 1 is for
// failures at run time, while main uses 2 for a bad command line.
int Fail(const std::string& message) {
  std::fprintf(stderr, "jollop: %s\n", message.c_str());
  return 1;
}

// The host activity's toasts go on screen; its quit ends the loop; vibration shakes the
// picture.
jollop::frontend::FrameHook Bridge(jollop::app::DesktopServices& services, jollop::engine::Host& host,
                                   jollop::frontend::SdlRenderer& renderer, jollop::frontend::ScreenShake& shake) {
  // The hook holds references, so the services, host, renderer and shake must all outlive it.
  // Toasts go to the renderer itself rather than through the shake, and a result of 0 pixels
  // starts no kick.
  return [&services, &host, &renderer, &shake] {
    for (std::string& toast : services.activity().DrainToasts()) renderer.ShowToast(std::move(toast));
    if (services.activity().QuitRequested()) host.quitRequested = true;
    if (const float pixels = jollop::app::TakeVibrationShake(host); pixels > 0) shake.Kick(pixels);
  };
}

// Draws into an offscreen target, with no window and no audio attached to the host. The locals are
// declared in the order they depend on each other, so the host is destroyed before the shake, the
// renderer and the target.
int RunScreenshot(GameOptions& options, jollop::app::DesktopServices& services) {
  std::string error;
  auto target = jollop::frontend::OffscreenTarget::Create(options.width, options.height, &error);
  if (!target) return Fail(error);
  jollop::frontend::SdlRenderer renderer(target->renderer());
  jollop::app::SetTextMeasure([&renderer](const std::string& t, float size) { return renderer.MeasureText(t, size); });
  jollop::frontend::ScreenShake shake(renderer);
  jollop::engine::Host host({options.width, options.height, options.resourceDir});
  host.renderer = &shake;
  jollop::app::SetUpGame(host, options);
  jollop::frontend::ScreenshotPlan plan;
  plan.path = options.screenshotPath;
  plan.seconds = options.screenshotAfter;
  for (const auto& t : options.taps) plan.taps.push_back({t.x, t.y});
  const bool ok = jollop::frontend::RunScreenshot(host, *target, plan, &error, Bridge(services, host, renderer, shake));
  host.renderer = nullptr;
  // The measure holds a reference to the local renderer but is kept outside this function, so it
  // has to be cleared before either return below.
  jollop::app::SetTextMeasure({});
  if (!ok) return Fail(error);
  jollop::platform::LogInfo("Screenshot written to " + options.screenshotPath);
  return 0;
}

int RunWindowed(GameOptions& options, jollop::app::DesktopServices& services) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
    return Fail(std::string("cannot start SDL video: ") + SDL_GetError());
  int code = 0;
  {
    // The block closes before SDL_Quit, so the window, renderer, audio and host are gone while SDL
    // is still running. A failed open therefore sets the code and falls through instead of
    // returning.
    std::string error;
    jollop::frontend::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    auto window = jollop::frontend::DesktopWindow::Open(wo, &error);
    if (!window) {
      code = Fail(error);
    } else {
      int w = 0, h = 0;
      // The drawable can have more pixels than the window size asked for, as on high-density
      // displays.
      window->DrawableSize(w, h);
      jollop::frontend::SdlRenderer renderer(window->renderer());
      jollop::app::SetTextMeasure([&renderer](const std::string& t, float size) { return renderer.MeasureText(t, size); });
      jollop::frontend::ScreenShake shake(renderer);
      jollop::frontend::SdlAudio::Options audioOptions;
      audioOptions.mute = options.mute;
      jollop::frontend::SdlAudio audio(audioOptions);
      // The host's screen is the drawable, so the canvas scaler fits the reference layout
      // to the pixels really shown.
      jollop::engine::Host host({w, h, options.resourceDir});
      host.renderer = &shake;
      host.audio = &audio;
      jollop::app::SetUpGame(host, options);
      const jollop::frontend::FrameHook bridge = Bridge(services, host, renderer, shake);
      bool minimised = false;
      jollop::frontend::RunWindow(host, *window, [&] {
        bridge();
        const bool now = (SDL_GetWindowFlags(window->window()) & SDL_WINDOW_MINIMIZED) != 0;
        // Only a change is reported, and the assignment inside the call stores the new state. With
        // minimised false, a frame that finds the flag set calls SetAppPaused(true), the next
        // frames match and call nothing, and restoring the window gives one SetAppPaused(false).
        if (now != minimised) jollop::app::SetAppPaused(minimised = now);
      });
      // The loop has ended, but the host still has its renderer and audio here; they are detached
      // only afterwards.
      jollop::app::SetAppQuitting();
      host.audio = nullptr;
      host.renderer = nullptr;
      jollop::app::SetTextMeasure({});
    }
  }
  SDL_Quit();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  jollop::app::ParsedOptions parsed = jollop::app::ParseGameOptions(argc, argv);
  // Text that was asked for goes to stdout with status 0; a bad command line goes to stderr with
  // 2.
  if (parsed.status == jollop::app::ParsedOptions::Status::Help ||
      parsed.status == jollop::app::ParsedOptions::Status::Version) {
    std::fputs(parsed.message.c_str(), stdout);
    return 0;
  }
  if (parsed.status == jollop::app::ParsedOptions::Status::Error) {
    std::fprintf(stderr, "jollop: %s\nRun 'jollop --help' to see the options.\n", parsed.message.c_str());
    return 2;
  }
  GameOptions options = parsed.options;
  // Read before the certificate choice below, since the environment can supply the value it tests.
  jollop::app::ReadGameEnvironment(options, [](const char* name) -> const char* { return std::getenv(name); });
  options.resourceDir = jollop::platform::desktop::FindResourceDirectory();
  if (options.resourceDir.empty()) jollop::platform::LogWarning("No resources folder found; the game has no shipped data");
  if (options.dataDir.empty()) options.dataDir = jollop::platform::desktop::DefaultDataDirectory();
  if (options.dataDir.empty()) return Fail("no home folder to keep the save data in; give --data-dir DIR");
  // --server-ca (or JOLLOP_SERVER_CA), else "serverCaBundle" of the shipped settings.
  std::string serverCa = options.serverCa;
  if (serverCa.empty() && !options.resourceDir.empty()) {
    // If the file cannot be opened, text stays empty and FromJson receives an empty string.
    std::ifstream in(options.resourceDir + "/settings.json");
    std::stringstream text;
    text << in.rdbuf();
    serverCa = jollop::server::ServerSettings::FromJson(text.str()).caBundle;
  }
  // One game per data folder: a second one would interleave its saves with this one's.
  auto lock = jollop::platform::desktop::DataFolderLock::Acquire(options.dataDir);
  if (lock.outcome == jollop::platform::desktop::DataFolderLock::Outcome::HeldElsewhere) {
    std::fprintf(stderr, "jollop: %s\n", lock.message.c_str());
    jollop::platform::LogError(lock.message);
    return 1;
  }
  // Only a lock held elsewhere stops the start. Any other outcome without a lock is logged as a
  // warning, and the game runs unlocked.
  if (!lock.lock) jollop::platform::LogWarning(lock.message);
  // Made after the lock and so destroyed before it: the stores go while the folder is still held.
  jollop::app::DesktopServices services(options.dataDir, JOLLOP_VERSION, serverCa);
  if (!options.language.empty()) services.activity().SetSystemLanguage(jollop::app::LanguageNameOfCode(options.language));
  return options.screenshot() ? RunScreenshot(options, services) : RunWindowed(options, services);
}
