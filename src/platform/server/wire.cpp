// Parsing goes through nlohmann::json without exceptions; a key's name or character is read
// from the program's key table (display/keys.h), so a key means exactly what the window's and
// the replay script's same key means.
#include "platform/server/wire.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "display/keys.h"
#include "platform/server/rectangle_encoder.h"

namespace ventrask::wire {

namespace {

using nlohmann::json;

Message refuse(std::string text) {
  return Refusal{std::move(text)};
}

// Refusals are ordinary return values here, as in the other parsers, so the caller gets one
// Message either way. The form of the name is checked first, and only a name of 1 to 16 bytes
// reaches keyText.
Message parseKey(const json& m) {
  auto k = m.find("key");
  if (k == m.end() || !k->is_string()) return refuse("a key message needs \"key\" as a string");
  const std::string& name = k->get_ref<const std::string&>();
  // Blanks other than the lone space key, and line breaks, are no key.
  if (name.empty() || name.size() > 16 ||
      (name != " " && name.find_first_of(" \t\r\n") != std::string::npos))
    return refuse("unknown key");
  // Control characters come by their names (Enter, Tab, ...), as the window has them.
  if (name.size() == 1 && (static_cast<unsigned char>(name[0]) < 0x20 || name[0] == 0x7F))
    return refuse("unknown key");
  auto key = keyText(name);
  if (!key) return refuse("unknown key");
  return Key{std::move(*key)};
}

// An integer field inside [low, high]; false when missing, not an integer or outside.
bool intField(const json& m, const char* field, long low, long high, long& value) {
  // Callers refuse the message on false, so value need not be meaningful then; it may even hold
  // low - 1.
  auto f = m.find(field);
  if (f == m.end()) return false;
  // The JSON parser stores non-negative integers as unsigned and negative ones as signed, so both
  // need a branch. A number written 5.0 is a float and fails.
  if (f->is_number_unsigned()) {
    auto v = f->get<unsigned long long>();
    // Compared before narrowing: 18446744073709551615 cast to long first could come out as -1. The
    // cast of high needs high to be non-negative.
    if (v > static_cast<unsigned long long>(high)) return false;
    value = static_cast<long>(v);
  } else if (f->is_number_integer()) {
    // Anything under low becomes low - 1, so it fails the range test below without a narrowing
    // cast. With low 0, -5 becomes -1.
    value = f->get<long long>() < low ? low - 1 : static_cast<long>(f->get<long long>());
  } else {
    return false;
  }
  return value >= low && value <= high;
}

Message parseClick(const json& m) {
  long x = 0, y = 0, button = 1;
  if (!intField(m, "x", 0, kFrameWidth - 1, x) || !intField(m, "y", 0, kFrameHeight - 1, y))
    return refuse("a click needs integers x in 0..1599 and y in 0..813");
  // A missing button keeps the default 1, but one that is present and wrong refuses the whole
  // click instead of falling back to it.
  if (m.contains("button") && !intField(m, "button", 1, 2, button))
    return refuse("a click's button is 1 (left) or 2 (right)");
  bool twice = false;
  if (auto d = m.find("double"); d != m.end()) {
    if (!d->is_boolean()) return refuse("a click's double is true or false");
    twice = d->get<bool>();
  }
  return Click{int(x), int(y), int(button), twice};
}

Message parseViewport(const json& m) {
  long width = 0, height = 0;
  if (!intField(m, "width", 1, 16384, width) || !intField(m, "height", 1, 16384, height))
    return refuse("a viewport needs integers width and height in 1..16384");
  auto r = m.find("ratio");
  // The order matters: get<double> throws on a value that is not a number, so is_number has to be
  // tested first.
  if (r == m.end() || !r->is_number() || !(r->get<double>() > 0) || r->get<double>() > 16)
    return refuse("a viewport's ratio is a number above 0, at most 16");
  // Stays 0 when the page does not send "wire".
  long version = 0;
  if (m.contains("wire") && !intField(m, "wire", 1, 3, version))
    return refuse("a viewport's wire is 1, 2 or 3");
  return Viewport{int(width), int(height), r->get<double>(), int(version)};
}

}  // namespace

// Dispatches on "type" after checking size, syntax and shape in that order; fields the chosen
// parser does not look at are ignored. Exactly 4096 bytes still pass.
Message parseMessage(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return refuse("message longer than 4096 bytes");
  // The final false makes a syntax error come back as a discarded value instead of an exception,
  // so is_discarded must be tested before m is used.
  json m = json::parse(text.begin(), text.end(), nullptr, false);
  if (m.is_discarded()) return refuse("not JSON");
  if (!m.is_object()) return refuse("not a JSON object");
  auto type = m.find("type");
  if (type == m.end() || !type->is_string()) return refuse("no \"type\"");
  const std::string& t = type->get_ref<const std::string&>();
  if (t == "key") return parseKey(m);
  if (t == "click") return parseClick(m);
  if (t == "viewport") return parseViewport(m);
  return refuse("unknown type");
}

std::string rectangleMessage(const Image& frame, Rect region) {
  RectangleEncoder encoder;
  std::string m;
  encoder.encode(frame, region, m);
  return m;
}

std::string readyMessage(long consumed, Waiting waiting) {
  std::string m;
  readyMessage(consumed, waiting, m);
  return m;
}

// Built by hand because a number and fixed words need no escaping. With consumed 7 and
// Waiting::Key, out becomes {"type":"ready","consumed":7,"waiting":"key"}; with None the waiting
// field is left out.
void readyMessage(long consumed, Waiting waiting, std::string& out) {
  char digits[24];
  // to_chars writes no terminating zero, so the returned end pointer marks where the digits stop.
  // A 64-bit long takes at most 20 characters, sign included.
  const auto end = std::to_chars(digits, digits + sizeof digits, consumed).ptr;
  out.assign(R"({"type":"ready","consumed":)");
  out.append(digits, end);
  switch (waiting) {
    case Waiting::None:
      break;
    case Waiting::Key:
      out += R"(,"waiting":"key")";
      break;
    case Waiting::Click:
      out += R"(,"waiting":"click")";
      break;
    case Waiting::KeyOrClick:
      out += R"(,"waiting":"key or click")";
      break;
  }
  out += '}';
}

std::string sessionMessage(std::string_view token) {
  // ordered_json keeps the fields in the order given here, with type first; plain json would sort
  // them by name.
  nlohmann::ordered_json m{{"type", "session"}, {"token", std::string(token)}};
  return m.dump();
}

std::string movedMessage() {
  return R"({"type":"moved"})";
}

double viewportScale(const Viewport& v, double most) {
  // The tighter side decides. A 1500 x 1000 viewport at ratio 1.5 gives 2250 / 1600 = 1.406 and
  // 1500 / 814 = 1.843, so fit is 1.406 and s is 1.40.
  const double fit = std::min(v.width * v.ratio / kFrameWidth, v.height * v.ratio / kFrameHeight);
  // The small addend stops rounding error from costing a step: 1.15 * 100 is 114.99999999999999 in
  // doubles and would floor to 114.
  const double s = std::floor(fit * 100 + 1e-9) / 100;
  // std::clamp needs its upper bound not below the lower one, hence the max for a small most. The
  // minimum wins even when the frame then does not fit the viewport.
  return std::clamp(s, kMinFrameScale, std::max(kMinFrameScale, most));
}

std::string scaleMessage(double scale, int width, int height) {
  nlohmann::ordered_json m{{"type", "scale"}, {"scale", scale}, {"width", width}, {"height", height}};
  return m.dump();
}

std::string endMessage() {
  return R"({"type":"end"})";
}

std::string errorMessage(std::string_view text) {
  nlohmann::ordered_json m{{"type", "error"}, {"message", std::string(text)}};
  // The replace handler puts U+FFFD for invalid UTF-8, where a plain dump() would throw while
  // reporting an error.
  return m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ventrask::wire
