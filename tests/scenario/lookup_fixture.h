// A small kincs.csv for the accession lookup's scenarios: a few named records for the
// record view, then groups of 36, 37, 144 and 145 names sharing a prefix, and entries whose
// texts test the centring rule.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "scenario/harness.h"

namespace ventrask::test {

struct FixtureRecord {
  std::string name, origin;
  std::array<std::string, 6> alleles{"a", "b", "d", "a", "b", "a"};
  int sourceCount = 0;
  std::array<int, 7> refs{};
  std::string rmax = "0", ext = "0";
};

inline std::string csvLine(const FixtureRecord& r) {
  std::string out = r.name + "," + r.origin;
  for (const std::string& a : r.alleles) out += "," + a;
  out += ',' + std::to_string(r.sourceCount);
  for (int n : r.refs) out += ',' + std::to_string(n);
  return out + "," + r.rmax + "," + r.ext + "\r\n";
}

inline std::string numbered(std::string_view prefix, int n) {
  std::string digits = std::to_string(n);
  return std::string(prefix) + std::string(3 - digits.size(), '0') + digits;
}

// Records 1..10 by name; then CTR (4), AA (36), AB (37), AC (144), AD (145).
inline std::vector<FixtureRecord> lookupRecords() {
  std::vector<FixtureRecord> v;
  v.push_back(
      {"DURUM ONE", "Italy", {"a", "b", "-", "a", "j", "-"}, 3, {1, 141, 32}, "7.5", "3.25"});
  v.push_back({"BREAD TWO", "Hungary", {"a", "b", "d", "b", "b", "a"}, 0, {}, "0", "5"});
  v.push_back({"SHORT", "Chile"});
  v.push_back({"SHORTER", "Chile"});
  v.push_back({"beta line", "Spain"});
  v.push_back({"Beta Mixed", "Spain"});
  v.push_back({"BETA LINE", "Spain", {"a/c", "b", "d", "a", "j/b", "-"}, 2, {141, 208}, "1", "1"});
  v.push_back({"HALF DURUM", "Chile", {"x", "g", "-", "a", "b", "a"}, 9, {1, 1, 1, 1, 1, 1, 1}});
  v.push_back({"NEG SOURCES", "Chile", {"a", "b", "d", "a", "b", "a"}, -2, {1, 1, 1, 1, 1, 1, 1}});
  v.push_back({"NOB1 LINE", "Chile", {"a", "zz", "d", "a", "b", "a"}});
  // Entry texts ("name  origin") of 9, 33, 35 and 40 characters.
  v.push_back({"CTR123", "I"});
  v.push_back({"CTR" + std::string(23, 'X'), "Chile"});
  v.push_back({"CTR" + std::string(25, 'X'), "Chile"});
  v.push_back({"CTR" + std::string(30, 'X'), "Chile"});
  const struct {
    const char* prefix;
    int count;
  } groups[] = {{"AA ", 36}, {"AB ", 37}, {"AC ", 144}, {"AD ", 145}};
  for (const auto& g : groups)
    for (int n = 1; n <= g.count; ++n) v.push_back({numbered(g.prefix, n), "Chile"});
  return v;
}

inline std::string lookupFixture() {
  std::string out;
  for (const FixtureRecord& r : lookupRecords()) out += csvLine(r);
  return out;
}

// The start prompt's key, then the menu's second line.
inline constexpr std::string_view kOpenLookup = "key Space\nclick 50 16\n";

inline const DumpPanel* searchPanel(const Dump& d) {
  return d.panelAt(100, 110);
}
inline const DumpPanel* recordPanel(const Dump& d) {
  return d.panelAt(100, 195);
}

// The last text op at a position (later ops paint over earlier ones).
inline const DumpText* lastTextAt(const DumpPanel& p, int x, int y) {
  const DumpText* found = nullptr;
  for (const DumpText& t : p.texts)
    if (t.x == x && t.y == y) found = &t;
  return found;
}

}  // namespace ventrask::test
