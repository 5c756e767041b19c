/*
 * Holds the one process-wide set of service pointers and hands them out, with a check for null in
 * the four reference accessors.
 */
#include "platform/platform.h"

#include <stdexcept>

namespace jollop::platform {
namespace {
Services g_services;

template <typename T>
T& Require(T* service, const char* name) {
  if (service == nullptr) throw std::logic_error(std::string("platform service not set: ") + name);
  return *service;
}
}  // namespace

Services& Current() { return g_services; }
// Replaces the whole set: a pointer left null in `services` becomes null here too, even if it was
// set before.
void SetCurrent(const Services& services) { g_services = services; }

Preferences& Prefs() { return Require(g_services.prefs, "preferences"); }
FileStore& Files() { return Require(g_services.files, "files"); }
WebClient& Web() { return Require(g_services.web, "web"); }
HostActivity& Host() { return Require(g_services.host, "host activity"); }

}  // namespace jollop::platform
