// Writes the state dump line by line: the header lines from Input and the console, the
// console's characters (code page 437 as Unicode; a cell whose colours are equal is blank, as
// it cannot be seen), its foreground and background colour digits, and the open panels with
// the slots that hold them and their drawing operations.
#include "platform/replay/dump_writer.h"

#include <cstdio>

#include "display/code_pages.h"
#include "display/utf8.h"

namespace ventrask {

namespace {

// Indexed by four bits at a time, so callers must bring the index into 0 to 15 first.
constexpr char kHexDigits[] = "0123456789abcdef";

// Six digits and the terminator fit the 8 bytes; red 255, green 128, blue 0 gives "ff8000".
std::string hex(Rgb c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", c.r, c.g, c.b);
  return buffer;
}

// One text line for each console row, with rows and columns counted from 1. Blanks at the end of a
// row are kept, so each line holds kConsoleColumns characters.
void consoleLines(std::string& out, const TextConsole& console) {
  for (int r = 1; r <= kConsoleRows; ++r) {
    for (int c = 1; c <= kConsoleColumns; ++c) {
      ConsoleCell cell = console.cell(r, c);
      // Byte 0 shows as a blank, like the console shows it.
      bool hidden = cell.fg == cell.bg || cell.ch == 0;
      appendUtf8(out, hidden ? U' ' : cp437ToUnicode(cell.ch));
    }
    out += '\n';
  }
}

// One digit a cell, laid out like the character block, so the same line and column in all three
// blocks mean the same cell. The mask keeps the index inside the 16 digits.
void colourLines(std::string& out, const TextConsole& console, bool foreground) {
  for (int r = 1; r <= kConsoleRows; ++r) {
    for (int c = 1; c <= kConsoleColumns; ++c) {
      ConsoleCell cell = console.cell(r, c);
      out += kHexDigits[(foreground ? cell.fg : cell.bg) & 15];
    }
    out += '\n';
  }
}

// A panel may sit in several of the six slots: slots 1 and 3 give "1,3". One in no slot gives "-",
// so the field is never empty.
std::string slotsOf(const Display& display, int handle) {
  std::string slots;
  for (int i = 1; i <= 6; ++i) {
    if (display.slot(i) != handle) continue;
    if (!slots.empty()) slots += ',';
    slots += std::to_string(i);
  }
  return slots.empty() ? "-" : slots;
}

// One operation makes one line. The face and the text go through quotedText, so a line break
// inside them cannot split it.
void opLine(std::string& out, const PanelOp& op) {
  if (op.kind == PanelOp::Kind::Box) {
    out += "op box " + std::to_string(op.x1) + ' ' + std::to_string(op.y1) + ' ' +
           std::to_string(op.x2) + ' ' + std::to_string(op.y2) + " outline=" + hex(op.outline) +
           " fill=" + (op.fill ? hex(*op.fill) : std::string("none")) + '\n';
  } else {
    out += "op text " + std::to_string(op.x) + ' ' + std::to_string(op.y) +
           " face=" + quotedText(op.font.face) + " pt=" + std::to_string(op.font.points) +
           " style=" + std::to_string(op.font.style) + " fg=" + hex(op.fg) + " bg=" + hex(op.bg) +
           ' ' + quotedText(op.text) + '\n';
  }
}

}  // namespace

std::string quotedText(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and pass the test for values
    // below 32; the cast prevents that.
    auto b = static_cast<unsigned char>(ch);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 32) {
      // Always two digits, the high four bits first: a line feed, byte 10, becomes \x0a.
      out += "\\x";
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
    } else {
      appendUtf8(out, cp1252ToUnicode(b));
    }
  }
  out += '"';
  return out;
}

// The order of the blocks is part of the format, so a line moved or added here changes what a
// reader of version 1 finds.
std::string dumpState(const Display& display, const Input& input) {
  const TextConsole& console = display.console;
  std::string out;
  // Room for three blocks of rows with their line ends, plus some for the rest. It only saves
  // reallocations: characters outside ASCII take more bytes and the string grows as needed.
  out.reserve(3 * kConsoleRows * (kConsoleColumns + 1) + 4096);
  out += "ventrask-dump 1\n";
  out += std::string("mouse ") + (input.mouseIsOn() ? "on" : "off") + '\n';
  // Column first, then row, while the cursor line below gives the row first.
  out += "click " + std::to_string(input.clickColumn()) + ' ' + std::to_string(input.clickRow()) +
         '\n';
  out += "cursor " + std::to_string(console.cursorRow()) + ' ' +
         std::to_string(console.cursorColumn()) + '\n';
  out += "colours " + std::to_string(console.foreground()) + ' ' +
         std::to_string(console.background()) + '\n';
  // A target of 0 means that no panel is the target, and is written as "none".
  out += "target " + (display.target() ? std::to_string(display.target()) : "none") + '\n';
  out += "console\n";
  consoleLines(out, console);
  out += "fg\n";
  colourLines(out, console, true);
  out += "bg\n";
  colourLines(out, console, false);
  out += "panels " + std::to_string(display.panels().size()) + '\n';
  for (const auto& panel : display.panels()) {
    out += "panel " + std::to_string(panel->handle()) + " x=" + std::to_string(panel->x()) +
           " y=" + std::to_string(panel->y()) + " w=" + std::to_string(panel->width()) +
           " h=" + std::to_string(panel->height()) + " slots=" + slotsOf(display, panel->handle()) +
           " caption=" + quotedText(panel->caption()) + '\n';
    for (const PanelOp& op : panel->ops()) opLine(out, op);
    // Closes the panel, since its line does not say how many operations follow.
    out += "end\n";
  }
  return out;
}

}  // namespace ventrask
