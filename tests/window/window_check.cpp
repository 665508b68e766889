// Checks a screenshot of the real window against what the program must show, and closes the
// window as a window manager would. The window's frame is found from the window's geometry
// the same way the front end places it (composed at the scale that fits, aspect kept,
// centred), so frame pixels map to screen pixels: frame pixel v lands on screen pixel
// floor(v * s + 0.5). At a whole-number scale the frame is as sharp as at scale 1 and is
// checked as strictly; at others regions are sampled one pixel inside their edges.
//
//   ventrask-window-check prompt|menu|notice SHOT.xwd X Y WIDTH HEIGHT
//   ventrask-window-check close WINDOW_ID
//   ventrask-window-check point FRAME_X FRAME_Y X Y WIDTH HEIGHT   (prints the screen pixel)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "display/geometry.h"
#include "xwd_image.h"

// Last: its macros (None, True, Bool) would clash with the names above.
#include <X11/Xlib.h>

namespace ventrask {
namespace {

constexpr Rgb kNavy{0, 0, 128};

struct WindowRect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
  double scale = 1.0;
};

Placement place(const WindowRect& win) {
  double scale = std::min(double(win.w) / kFrameWidth, double(win.h) / kFrameHeight);
  Placement p;
  p.scale = scale;
  p.w = std::max(1, int(std::lround(kFrameWidth * scale)));
  p.h = std::max(1, int(std::lround(kFrameHeight * scale)));
  p.x = win.x + (win.w - p.w) / 2;
  p.y = win.y + (win.h - p.h) / 2;
  return p;
}

bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 40 && std::abs(a.g - b.g) <= 40 && std::abs(a.b - b.b) <= 40;
}

int distance(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

std::string show(Rgb c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d)", c.r, c.g, c.b);
  return buf;
}

class Checker {
 public:
  Checker(const Image& shot, Placement p) : shot_(shot), p_(p) {}

  Rgb at(int fx, int fy) const {
    return shot_.at(p_.x + scaledEdge(fx, p_.scale), p_.y + scaledEdge(fy, p_.scale));
  }

  // Every pixel of the frame rectangle has the colour.
  void all(const char* what, Rect r, Rgb c) {
    int inset = scaled() && r.w > 2 && r.h > 2 ? 1 : 0;
    for (int y = r.y + inset; y < r.y + r.h - inset; ++y)
      for (int x = r.x + inset; x < r.x + r.w - inset; ++x)
        if (!near(at(x, y), c)) {
          fail(std::string(what) + ": frame pixel " + std::to_string(x) + "," + std::to_string(y) +
               " is " + show(at(x, y)) + ", not " + show(c));
          return;
        }
  }

  // A line one pixel wide: when the frame is scaled it may blur, so it need only be darker
  // than the white console around.
  void line(const char* what, Rect r) {
    if (!scaled()) return all(what, r, kBlack);
    for (int y = r.y; y < r.y + r.h; y += std::max(1, r.h / 16))
      for (int x = r.x; x < r.x + r.w; x += std::max(1, r.w / 16))
        if (at(x, y).r > 200) {
          fail(std::string(what) + ": frame pixel " + std::to_string(x) + "," + std::to_string(y) +
               " is " + show(at(x, y)) + ", not a dark line");
          return;
        }
  }

  // At least count pixels of the rectangle are close to the colour (or, with ink, differ
  // from white).
  void some(const char* what, Rect r, std::optional<Rgb> c, int count) {
    // Scaling blends thin strokes with the white around them: then a pixel counts when it is
    // nearer the colour than white.
    auto counts = [&](Rgb px) {
      if (!c) return !near(px, kWhite);
      return scaled() ? distance(px, *c) < distance(px, kWhite) : near(px, *c);
    };
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) n += counts(at(x, y));
    if (scaled()) count = count / 2;
    if (n < count)
      fail(std::string(what) + ": " + std::to_string(n) + " pixels where at least " +
           std::to_string(count) + " were expected");
  }

  void border(const char* what, Rect outer) {
    line(what, {outer.x, outer.y, outer.w, 1});
    line(what, {outer.x, outer.y + outer.h - 1, outer.w, 1});
    line(what, {outer.x, outer.y, 1, outer.h});
    line(what, {outer.x + outer.w - 1, outer.y, 1, outer.h});
  }

  const std::vector<std::string>& failures() const { return failures_; }

 private:
  bool scaled() const { return p_.scale != std::floor(p_.scale); }
  void fail(std::string s) { failures_.push_back(std::move(s)); }

  const Image& shot_;
  Placement p_;
  std::vector<std::string> failures_;
};

int rowTop(int row) {
  return kGridTop + kCellHeight * (row - 1);
}
int columnLeft(int column) {
  return kCellWidth * (column - 1);
}

void checkPrompt(Checker& c) {
  // "Maximize the window, ..." at row 5 from column 20, blue on white.
  c.some("start prompt", {columnLeft(20), rowTop(5), 47 * kCellWidth, kCellHeight}, std::nullopt,
         60);
  c.all("console above the prompt", {0, 0, kFrameWidth, rowTop(5)}, kWhite);
}

void checkMenu(Checker& c) {
  for (int top : {11, 15, 19, 27, 31, 35, 39, 43, 47}) {
    std::string m = "marker at row " + std::to_string(top);
    c.all((m + ": blocks in columns 50-51").c_str(), {columnLeft(50), rowTop(top + 1), 16, 12},
          kNavy);
    c.some((m + ": frame top").c_str(), {columnLeft(49), rowTop(top), 32, 12}, kNavy, 20);
    c.some((m + ": left line").c_str(), {columnLeft(49), rowTop(top + 1), 8, 12}, kNavy, 12);
    c.some((m + ": right line").c_str(), {columnLeft(52), rowTop(top + 1), 8, 12}, kNavy, 12);
    c.some((m + ": frame bottom").c_str(), {columnLeft(49), rowTop(top + 2), 32, 12}, kNavy, 20);
    c.all((m + ": blank row below").c_str(), {columnLeft(48), rowTop(top + 3), 48, 12}, kWhite);
  }
  c.all("no marker for the heading", {columnLeft(48), rowTop(23), 48, 48}, kWhite);
  c.all("band above the banner", {0, 0, kFrameWidth, 50}, kWhite);
  c.all("console left of the menu", {0, 92, columnLeft(48), kFrameHeight - 92}, kWhite);
  c.all("console right of the panels", {1280, 140, 320, 674}, kWhite);

  // The title banner: panel at (70, 50), client 1200 x 40, a white box outlined in black whose
  // bottom edge lies below the client area, and the program's name in bold black.
  c.border("banner border", {70, 50, 1202, 42});
  c.line("banner box top", {71, 51, 1200, 1});
  c.all("banner left of the title", {73, 53, 240, 37}, kWhite);
  c.all("banner right of the title", {71 + 700, 53, 490, 37}, kWhite);
  c.some("banner title", {71 + 250, 51, 420, 40}, kBlack, 200);

  // The menu panel: (430, 137), client 510 x 480, white with a black box outline and the ten
  // lines in bold black.
  c.border("menu border", {430, 137, 512, 482});
  c.line("menu box top", {431, 138, 510, 1});
  c.line("menu box bottom", {431, 138 + 479, 510, 1});
  c.all("menu right of its lower lines", {431 + 440, 138 + 150, 65, 320}, kWhite);
  c.some("menu line 1", {431 + 10, 138 + 10, 200, 22}, kBlack, 100);
  c.some("menu line 10", {431 + 10, 138 + 443, 200, 22}, kBlack, 100);
}

void checkNotice(Checker& c) {
  c.border("notice border", {250, 250, 772, 62});
  c.some("notice first line", {251 + 122, 251 + 5, 520, 18}, kBlack, 150);
  c.some("notice contact line", {251 + 52, 251 + 32, 660, 24}, kBlack, 150);
  c.all("banner closed", {0, 0, kFrameWidth, 249}, kWhite);
  c.all("console below the notice", {0, 314, kFrameWidth, 500}, kWhite);
}

// Asks the window to close, as a window manager does for its close button.
int closeWindow(unsigned long id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "close: cannot open the display\n");
    return 1;
  }
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = id;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, id, False, NoEventMask, &ev);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: ventrask-window-check prompt|menu|notice SHOT.xwd X Y WIDTH HEIGHT\n"
               "       ventrask-window-check close WINDOW_ID\n"
               "       ventrask-window-check point FRAME_X FRAME_Y X Y WIDTH HEIGHT\n");
  return 2;
}

int run(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string mode = argv[1];
  if (mode == "close" && argc == 3) return closeWindow(std::strtoul(argv[2], nullptr, 0));
  if (mode == "point" && argc == 8) {
    WindowRect win{std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
    Placement p = place(win);
    double fx = std::atof(argv[2]), fy = std::atof(argv[3]);
    // The middle of the frame pixel's span on the screen.
    std::printf("%d %d\n", p.x + int(std::floor((fx + 0.5) * p.scale)),
                p.y + int(std::floor((fy + 0.5) * p.scale)));
    return 0;
  }
  if (argc != 7 || (mode != "prompt" && mode != "menu" && mode != "notice")) return usage();
  std::string error;
  auto shot = readXwd(argv[2], error);
  if (!shot) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  WindowRect win{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
  Checker c(*shot, place(win));
  if (mode == "prompt") checkPrompt(c);
  if (mode == "menu") checkMenu(c);
  if (mode == "notice") checkNotice(c);
  for (const auto& f : c.failures()) std::fprintf(stderr, "%s: %s\n", mode.c_str(), f.c_str());
  return c.failures().empty() ? 0 : 1;
}

}  // namespace
}  // namespace ventrask

int main(int argc, char** argv) {
  return ventrask::run(argc, argv);
}
