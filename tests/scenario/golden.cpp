// Reads the golden dump with the harness's strict parser and compares part by part, so a
// failure names the console row, colour row, panel or operation that differs.
#include "scenario/golden.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace ventrask::test {
namespace {

// The first row that differs, as a message; empty when the rows are the same.
std::string firstDifference(const char* what, const std::vector<std::string>& shown,
                            const std::vector<std::string>& golden) {
  // The sizes have to agree first, because the loop uses the positions of shown to index golden
  // and would run past the end of a shorter one.
  if (shown.size() != golden.size())
    return std::string(what) + ": " + std::to_string(shown.size()) + " rows, the golden " +
           std::to_string(golden.size());
  // Positions are reported from 1, as console rows are counted: index 14 is named as row 15.
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i] != golden[i])
      return std::string(what) + " " + std::to_string(i + 1) + ":\n  shown  [" + shown[i] +
             "]\n  golden [" + golden[i] + "]";
  return {};
}

// Puts the compared fields on one line, so a single string comparison covers them and a failure
// shows both sides whole. A field not written here, such as the handle, takes no part in the
// comparison.
std::string panelLine(const DumpPanel& p) {
  std::ostringstream out;
  out << "x=" << p.x << " y=" << p.y << " w=" << p.w << " h=" << p.h << " slots=" << p.slots
      << " caption=\"" << p.caption << '"';
  return out.str();
}

}  // namespace

::testing::AssertionResult showsGolden(const Dump& dump, std::string_view name) {
  const std::string path =
      std::string(VENTRASK_SOURCE_DIR) + "/tests/scenario/golden/" + std::string(name) + ".dump";
  // Binary mode hands the parser the bytes exactly as they are stored.
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "no golden dump " << path;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<Dump> golden = parseDump(text);
  if (!golden)
    return ::testing::AssertionFailure() << "the golden dump " << path << " is malformed";

  // Each further comparison runs only while difference is empty, so the message names the first
  // mismatch in this order: characters, text colours, backgrounds, panels.
  std::string difference = firstDifference("console row", dump.console, golden->console);
  if (difference.empty()) difference = firstDifference("fg row", dump.fgRows, golden->fgRows);
  if (difference.empty()) difference = firstDifference("bg row", dump.bgRows, golden->bgRows);
  // The loop below indexes both lists by the same position, so unequal counts must be caught
  // before it.
  if (difference.empty() && dump.panels.size() != golden->panels.size())
    difference = std::to_string(dump.panels.size()) + " panels, the golden " +
                 std::to_string(golden->panels.size());
  // Place, size, slots and caption come before the operations; the first panel that differs ends
  // the loop.
  for (std::size_t i = 0; difference.empty() && i < dump.panels.size(); ++i) {
    const DumpPanel &shown = dump.panels[i], &want = golden->panels[i];
    const std::string label = "panel " + std::to_string(i + 1);
    if (panelLine(shown) != panelLine(want))
      difference = label + ":\n  shown  " + panelLine(shown) + "\n  golden " + panelLine(want);
    else
      difference = firstDifference((label + " op").c_str(), shown.ops, want.ops);
  }
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen differs from " << path << ": " << difference;
}

}  // namespace ventrask::test
