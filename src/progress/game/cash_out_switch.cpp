/*
 * Answers from the installed source if there is one, otherwise from the attribution handler;
 * installing an empty function brings the handler back, as the reset does.
 */
#include "progress/game/cash_out_switch.h"

#include "engine/core/instances.h"
#include "services/kochava_attribute_handler.h"

namespace jollop::progress {
namespace {
std::function<bool()> g_source;
engine::InstanceReset g_reset([] { g_source = nullptr; });
}  // namespace

bool HaveCashOut() { return g_source ? g_source() : services::KochavaAttributeHandler::HaveCashOut(); }

void SetCashOutSource(std::function<bool()> source) { g_source = std::move(source); }

}  // namespace jollop::progress
