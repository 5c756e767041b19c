// A response body as the game reads it: any text either parses into one message record or
// is refused with MessageError; a parsed record writes back to a text that parses to the
// same JSON.
#include <cstdlib>

#include "fuzz_support.h"
#include "server/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop::server;
  try {
    const Message message = Msg::Parse(jollop::fuzz::Text(data, size));
    const std::string written = Msg::Write(message);
    if (Msg::Write(Msg::Parse(written)) != written) std::abort();
  } catch (const MessageError&) {
  }
  return 0;
}
