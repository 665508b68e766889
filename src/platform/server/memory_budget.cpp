#include "platform/server/memory_budget.h"

#include <algorithm>
#include <cmath>

#include "display/geometry.h"

namespace ventrask {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// A version-2 session: the program and its fonts, plus 4.5 bytes a frame pixel (the
// renderer's RGB frame, the record of what the page has, the rectangles being encoded).
constexpr std::uint64_t kComposingBase = 4 * kMiB;
constexpr double kBytesPerPixel = 4.5;
// A version-3 session: the program, its fonts and the encoder's record of the display.
constexpr std::uint64_t kEncodingCost = 3 * kMiB;

int hundredths(double scale) { return int(std::lround(scale * 100)); }

}  // namespace

std::uint64_t sessionCost(int wireVersion, double scale) {
  if (wireVersion >= 3) return kEncodingCost;
  const double s = std::max(1.0, scale);
  const double pixels = std::floor(kFrameWidth * s + 0.5) * std::floor(kFrameHeight * s + 0.5);
  return kComposingBase + std::uint64_t(pixels * kBytesPerPixel);
}

bool MemoryBudget::take(std::uint64_t bytes) {
  std::uint64_t used = used_.load();
  for (;;) {
    if (used > total_ || bytes > total_ - used) return false;
    if (used_.compare_exchange_weak(used, used + bytes)) return true;
  }
}

void MemoryBudget::force(std::uint64_t bytes) { used_.fetch_add(bytes); }

void MemoryBudget::giveBack(std::uint64_t bytes) { used_.fetch_sub(bytes); }

std::optional<double> fittingScale(double wanted, std::uint64_t held, std::uint64_t left) {
  const std::uint64_t most = held + left;
  if (sessionCost(2, 1.0) > most) return std::nullopt;
  if (wanted <= 1.0) return wanted;
  // Cost grows with the scale: the first from the top that fits.
  for (int h = hundredths(wanted); h > 100; --h)
    if (sessionCost(2, h / 100.0) <= most) return h / 100.0;
  return 1.0;
}

bool MemoryShare::moveTo(std::uint64_t bytes) {
  if (bytes <= held_) {
    budget_.giveBack(held_ - bytes);
    held_ = bytes;
    return true;
  }
  if (!budget_.take(bytes - held_)) return false;
  held_ = bytes;
  return true;
}

double MemoryShare::composeScale(double wanted) {
  // Others take and give back meanwhile: a scale that fitted a moment ago may not now.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::optional<double> s = fittingScale(wanted, held_, budget_.left());
    if (!s) break;
    if (moveTo(sessionCost(2, *s))) return *s;
  }
  // Not even scale 1 (a version-3 session come back as version 2): it composes at 1 all the
  // same, and the budget refuses new sessions until enough comes back.
  const std::uint64_t floor = sessionCost(2, 1.0);
  if (floor > held_) budget_.force(floor - held_);
  else budget_.giveBack(held_ - floor);
  held_ = floor;
  return std::min(wanted, 1.0);
}

void MemoryShare::composeNothing() { moveTo(sessionCost(3, 1.0)); }

}  // namespace ventrask
