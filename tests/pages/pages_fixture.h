// A small kincs.csv whose statistics are worked out by hand: alternatives at Glu-A1 and
// Glu-B3 (one holding j), "-" (a durum line, and a Glu-B3 "-"), an empty field, an allele
// with no Payne score (Glu-A1 d), a code no catalogue holds, an empty record and a line
// with no origin. Glu-A1 a and b score 3, c 1, d -1; Glu-B1 b and c 3; Glu-D1 d 4.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/http_exchange.h"

namespace ventrask::test {

inline constexpr const char* kStatsFixture =
    "L1,Hungary,a,b,d,a,b,a,1,77,0,0,0,0,0,0,11.5,3\r\n"   // bread, 10, 1B/1R absent
    "L2,Hungary,a/b,c,d,a,j,a,0,0,0,0,0,0,0,0,0,0\r\n"     // bread, (3+3)/2+3+4 = 10, present
    "L3,Hungary,c,b,d,a,g/j,a,0,0,0,0,0,0,0,0,0,0\r\n"     // bread, 8, possible
    "L4,Hungary,a,b,-,a,j,-,0,0,0,0,0,0,0,0,0,0\r\n"       // durum, absent locus, present
    "L5,Italy,,b,d,,,,0,0,0,0,0,0,0,0,0,0\r\n"             // bread, empty field, not given
    "L6,Italy,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"         // bread, 10, absent
    "L7,Italy,zz,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"        // bread, not in catalogue, absent
    ",,,,,,,,0,0,0,0,0,0,0,0,0,0\r\n"                      // an empty record: no line
    "L9,,a,b,d,a,b/c,a,0,0,0,0,0,0,0,0,0,0\r\n"            // no origin, 10, absent
    "L10,Italy,d,b,d,a,-,a,0,0,0,0,0,0,0,0,0,0\r\n";       // bread, no score, absent

inline constexpr int kStatsFixtureLines = 9;

inline void writeFixture(const std::filesystem::path& dir, const std::string& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / "kincs.csv", std::ios::binary | std::ios::trunc);
  out << bytes;
}

// An answer with its body as text, for the checks; status 0 when no service answered.
struct Answer {
  int status = 0;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

inline Answer answerOf(const std::optional<http::Response>& response) {
  if (!response) return Answer{};
  return Answer{response->status, response->contentType, response->headers, *response->body};
}

inline http::Request getRequest(const std::string& target) {
  http::Request request;
  request.method = "GET";
  const std::size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);
  request.origin = "http://127.0.0.1:8080";
  request.basePath = "/ventrask";
  return request;
}

}  // namespace ventrask::test
