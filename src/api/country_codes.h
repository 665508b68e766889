// The ISO 3166-1 alpha-3 codes of the origins (data/country-codes.tsv, embedded): a table
// of NAME<TAB>CODE lines read once into a map; an origin not in it, or listed without a
// code, has none.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ventrask {

// The embedded text of data/country-codes.tsv.
std::string_view countryCodesText();

class CountryCodes {
 public:
  explicit CountryCodes(std::string_view table = countryCodesText());

  // The code of an origin as the file writes it (bytes compared exactly), or none.
  std::optional<std::string_view> of(std::string_view origin) const;
  // Every name of the table with its code (empty for an origin that is no country).
  const std::map<std::string, std::string, std::less<>>& all() const { return codes_; }

 private:
  std::map<std::string, std::string, std::less<>> codes_;
};

}  // namespace ventrask
