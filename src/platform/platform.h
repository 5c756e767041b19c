#pragma once
// The set of platform services the game reaches. A host (desktop or headless) fills it
// in at start; game code reads it through the accessors below. Pointers are not owned.
#include "platform/files.h"
#include "platform/host_activity.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/web.h"

namespace jollop::platform {

class AdMediation;
class RemoteSettings;
class GameServices;
class Attribution;
class Haptics;

struct Services {
  Preferences* prefs = nullptr;
  FileStore* files = nullptr;
  WebClient* web = nullptr;
  HostActivity* host = nullptr;
  AdMediation* ads = nullptr;
  RemoteSettings* remoteSettings = nullptr;
  GameServices* gameServices = nullptr;
  Attribution* attribution = nullptr;
  Haptics* haptics = nullptr;
};

// The services in force; every pointer is null until a host sets them.
Services& Current();
void SetCurrent(const Services& services);

// Accessors that fail loudly (std::logic_error) when the host did not provide the service.
Preferences& Prefs();
FileStore& Files();
WebClient& Web();
HostActivity& Host();

}  // namespace jollop::platform
