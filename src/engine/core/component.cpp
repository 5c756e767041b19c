/*
 * Delivers enable changes to a component's callbacks and passes its routines to the host. The
 * created_ and enableDelivered_ flags record what was delivered, so OnCreate comes first and
 * OnEnable and OnDisable alternate.
 */
#include "engine/core/component.h"

#include <string>

#include "engine/core/host.h"
#include "engine/core/node.h"
#include "platform/log.h"

namespace jollop::engine {

Host& Component::host() const { return node_->host(); }

void Component::set_enabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Here just the enabled_ setting changes and no callback runs.
  if (!node_ || !node_->activeInHierarchy() || destroyRequested_) return;
  if (value && !enableDelivered_) {
    if (!created_) { created_ = true; Deliver(&Component::OnCreate, "OnCreate"); }
    // Set before the call, so that an OnEnable which disables its own component still gets the
    // matching OnDisable.
    enableDelivered_ = true;
    Deliver(&Component::OnEnable, "OnEnable");
  } else if (!value && enableDelivered_) {
    enableDelivered_ = false;
    Deliver(&Component::OnDisable, "OnDisable");
  }
}

void Component::Deliver(void (Component::*callback)(), const char* name) {
  // Callers set their flags first, so a callback that throws is not called again for the same
  // change.
  try {
    (this->*callback)();
  } catch (const std::exception& e) {
    platform::LogError(std::string(name) + " failed on node \"" + (node_ ? node_->Path() : std::string("?")) +
                       "\": " + e.what());
  } catch (...) {
    platform::LogError(std::string(name) + " failed on node \"" + (node_ ? node_->Path() : std::string("?")) +
                       "\" with an unknown error");
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && node_ && node_->activeInHierarchy() && !destroyRequested_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!node_ || !node_->activeInHierarchy() || destroyRequested_) {
    platform::LogWarning("routine not started: node \"" + (node_ ? node_->name() : std::string("?")) +
                         "\" is inactive");
    return {};
  }
  return host().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  // host() goes through node_, so an unattached component must stop here.
  if (node_) host().routines().Stop(handle);
}

void Component::StopAllRoutines() {
  if (node_) host().routines().StopAllOf(this);
}

}  // namespace jollop::engine
