/*
 * Keeps the open panels and passes drawing calls to one of them, the target. The target is held as
 * a handle and looked up again for a call, so it cannot dangle when a panel goes away. Opening
 * puts a panel on top without selecting it; setTarget() must follow before anything is drawn on
 * it. Opening and closing also step the layout generation, which DisplayUpdateEncoder compares to
 * notice a changed stack.
 */
#include "display/display.h"

#include <algorithm>

#include "display/number_text.h"

namespace ventrask {

int Display::openPanel(std::string_view caption, int x, int y, int width, int height) {
  const int handle = nextHandle_++;
  panels_.push_back(std::make_unique<Panel>(handle, std::string(caption), x, y, width, height));
  ++layoutGeneration_;
  return handle;
}

void Display::setTarget(int handle) { target_ = panel(handle) ? handle : 0; }

void Display::closeTarget() {
  if (!target_) return;
  // Slots are left alone: one that still holds this handle finds no panel afterwards, because
  // handles are not handed out twice.
  std::erase_if(panels_, [&](const auto& p) { return p->handle() == target_; });
  target_ = 0;
  ++layoutGeneration_;
}

void Display::nameTarget(std::string_view name) {
  if (Panel* p = targetPanel()) p->setName(name);
}

std::string_view Display::title() const {
  // Runs from the newest panel down, so an untitled panel on top lets the title beneath it show.
  for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
    if (!(*it)->title().empty()) return (*it)->title();
  return {};
}

// Handles start at 1, so a target of 0 matches no panel and gives null.
Panel* Display::targetPanel() {
  for (auto& p : panels_)
    if (p->handle() == target_) return p.get();
  return nullptr;
}

const Panel* Display::targetPanel() const {
  for (auto& p : panels_)
    if (p->handle() == target_) return p.get();
  return nullptr;
}

const Panel* Display::panel(int handle) const {
  if (handle <= 0) return nullptr;
  for (auto& p : panels_)
    if (p->handle() == handle) return p.get();
  return nullptr;
}

void Display::setFont(std::string_view face, int points, int style) {
  if (auto* p = targetPanel()) p->font = FontSpec{std::string(face), points, style};
}

void Display::setTextColour(Rgb colour) {
  if (auto* p = targetPanel()) p->textColour = colour;
}

void Display::setBackColour(Rgb colour) {
  if (auto* p = targetPanel()) p->backColour = colour;
}

void Display::setPosition(int x, int y) {
  if (auto* p = targetPanel()) {
    p->posX = x;
    p->posY = y;
  }
}

void Display::print(std::string_view text) {
  if (auto* p = targetPanel()) p->printText(fonts_, text);
}

void Display::endLine() {
  if (auto* p = targetPanel()) p->endLine(fonts_);
}

void Display::printAt(int x, int y, std::string_view text) {
  setPosition(x, y);
  print(text);
}

void Display::printNumber(float value) { print(numberText(value) + " "); }

void Display::box(int x1, int y1, int x2, int y2, Rgb outline, std::optional<Rgb> fill) {
  if (auto* p = targetPanel()) p->box(x1, y1, x2, y2, outline, fill);
}

Rgb Display::textColour() const {
  const Panel* p = targetPanel();
  return p ? p->textColour : kBlack;
}

bool Display::coversPixel(int px, int py) const {
  return std::any_of(panels_.begin(), panels_.end(),
                     [&](const auto& p) { return p->outerRect().contains(px, py); });
}

}  // namespace ventrask
