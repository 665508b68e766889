// Fuzzes the session's wire: any text as a message from the page is either a key the replay
// script's parser knows, a click inside the frame, or a refusal with a message to send back.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/server/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const wire::Message m = wire::parseMessage(text);
  if (const auto* key = std::get_if<wire::Key>(&m)) {
    if (key->text.empty() || size > wire::kMaxMessageBytes) std::abort();
  } else if (const auto* click = std::get_if<wire::Click>(&m)) {
    if (click->x < 0 || click->x >= kFrameWidth || click->y < 0 || click->y >= kFrameHeight ||
        (click->button != 1 && click->button != 2))
      std::abort();
  } else {
    const auto& refusal = std::get<wire::Refusal>(m);
    if (refusal.message.empty()) std::abort();
    // The reply carries the refusal as JSON, whatever the bytes.
    if (wire::errorMessage(refusal.message).find("\"type\":\"error\"") == std::string::npos)
      std::abort();
  }
  return 0;
}
