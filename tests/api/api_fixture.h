// A small kincs.csv for the web services' tests: a repeated name, an empty record, durum and
// 1B/1R lines, "/" alternatives, an origin that is no country and one no list holds, a
// Windows-1252 name and a quoted one; the file ends after eleven records, so the rest of the
// pass reads empty records. And the few calls the tests make of a service.
#pragma once

#include <cctype>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/data_services.h"
#include "api/http_exchange.h"
#include "domain/line_snapshot.h"

namespace ventrask::test {

inline constexpr const char* kApiFixture =
    "KRAKA,Hungary,a,b,d,a,b,a,2,1,35,0,0,0,0,0,11.5,3\r\n"
    "KRAKA,Italy,b/c,c,a,b,c,b,1,77,0,0,0,0,0,0,0,-2\r\n"
    ",,,,,,,,0,0,0,0,0,0,0,0,0,0\r\n"
    "DURUM LINE,Italy,a,b,-,a,j,-,3,1,141,32,0,0,0,0,7.5,3.25\r\n"
    "RYE LINE,Tunesia,a,c,d,a,j,a,0,0,0,0,0,0,0,0,0,0\r\n"
    "ALT LINE,CIMMYT,a,b/g,d,a,j/b,a,0,0,0,0,0,0,0,0,0,0\r\n"
    "\xC1RP\xC1\x44,Yugoslavia,zz,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"
    "\"KR, SEL\",Atlantis,a,b,d,,,,0,0,0,0,0,0,0,0,0,0\r\n"
    "D LINE,U.S.A.,d,b,d,a,b,a,0,0,0,0,0,0,0,0,0,12\r\n"
    "NO ORIGIN,,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"
    "SAY \"HI\"\\,Hungary,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n";

// The positions of the fixture's lines (record 3 is empty).
inline const std::vector<int> kFixtureLines = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11};

// The germplasmDbId of each fixture line, by position: its name, the second KRAKA ranked.
inline std::string fixtureId(int position) {
  static const std::map<int, std::string> ids = {
      {1, "KRAKA"},     {2, "KRAKA~~2"},  {4, "DURUM_LINE"}, {5, "RYE_LINE"},
      {6, "ALT_LINE"},  {7, "~C1RP~C1D"}, {8, "KR~2C_SEL"},  {9, "D_LINE"},
      {10, "NO_ORIGIN"}, {11, "SAY_~22HI~22~5C"}};
  return ids.at(position);
}

// A text with each "#N" replaced by the germplasmDbId of the fixture's record N, so that
// tables of cases name lines by their place in the fixture.
inline std::string withIds(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '#' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      std::size_t end = i + 1;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      out += fixtureId(std::stoi(text.substr(i + 1, end - i - 1)));
      i = end - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}
inline std::vector<std::string> withIds(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) out.push_back(withIds(t));
  return out;
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct Services {
  explicit Services(const std::filesystem::path& dir)
      : source(std::make_shared<LineSnapshotSource>(dir)),
        data(source, ApiSettings{"http://127.0.0.1:8080/ventrask/"}) {}
  explicit Services(std::shared_ptr<LineSnapshotSource> lines)
      : source(std::move(lines)), data(source, ApiSettings{"http://127.0.0.1:8080/ventrask/"}) {}

  http::Response call(const std::string& method, const std::string& target,
                      const std::string& body = "", const std::string& accept = "",
                      const std::string& acceptEncoding = "",
                      const std::string& ifNoneMatch = "") const {
    http::Request request;
    request.method = method;
    const std::size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    request.body = body;
    request.contentType = "application/json";
    request.origin = "http://127.0.0.1:8080";
    request.basePath = "/ventrask";
    request.accept = accept;
    request.acceptEncoding = acceptEncoding;
    request.ifNoneMatch = ifNoneMatch;
    std::optional<http::Response> answer = data.handle(request);
    if (!answer) return http::Response{0, "", {}, http::bodyOf("")};
    return *answer;
  }
  http::Response get(const std::string& target) const { return call("GET", target); }
  nlohmann::json getJson(const std::string& target) const {
    return nlohmann::json::parse(*get(target).body);
  }

  std::shared_ptr<LineSnapshotSource> source;
  DataServices data;
};

// The ids of a list answer's items, in order.
inline std::vector<std::string> idsOf(const nlohmann::json& answer,
                                      const char* key = "germplasmDbId") {
  std::vector<std::string> ids;
  for (const nlohmann::json& item : answer["result"]["data"])
    ids.push_back(item[key].get<std::string>());
  return ids;
}

inline std::string headerOf(const http::Response& r, const std::string& name) {
  for (const auto& [key, value] : r.headers)
    if (key == name) return value;
  return "";
}

}  // namespace ventrask::test
