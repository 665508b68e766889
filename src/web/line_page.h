// The page of one line (/lines/{germplasmDbId}): what the record view shows of it, in words
// a person can read, print, link and cite: name, origin and its country code, species, the
// six alleles with the catalogue's subunits, 1B/1R, the Payne score with each alternative's
// part, RMAX and EXT, the sources with their full citations, and links to the same line in
// the other forms. LinePageFacts is everything the page says, made from the record first
// (lineFactsOf), so the page writer decides nothing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/line_database.h"
#include "data/reference_data.h"
#include "domain/payne_score.h"
#include "domain/rye_translocation.h"

namespace ventrask::web {

// One alternative of a locus field, with the catalogue's reading of it.
struct AlleleReading {
  std::string code;      // UTF-8
  std::string subunits;  // the catalogue's subunits; empty when none or not found
  bool found = false;
  std::optional<std::string> payneScore;  // HMW loci: the catalogue's score; none when -1
};

struct LocusFacts {
  std::string field;  // as read, UTF-8
  std::vector<AlleleReading> alternatives;
};

struct LinePageFacts {
  int position = 0;
  std::string id;           // germplasmDbId
  std::string name;         // UTF-8
  std::string origin;       // UTF-8
  std::string countryCode;  // ISO 3166-1 alpha-3, or empty
  bool durum = false;
  std::array<LocusFacts, 7> loci;  // by Locus
  std::array<std::string, 4> hmwSubunits;  // 1..3, the record view's texts
  RyeTranslocation rye = RyeTranslocation::Unknown;
  std::optional<std::string> payneScore;  // the record view's score when valid
  std::optional<std::string> rmax, ext;
  std::vector<std::pair<int, std::string>> sources;  // number, full citation (UTF-8; may be empty)
};

LinePageFacts lineFactsOf(int position, const LineRecord& record, const PayneResult& payne,
                          const ReferenceData& refs);

struct LinePageLinks {
  std::string basePath;   // "" or "/ventrask"
  std::string canonical;  // the line's PUI
  std::string brapi;      // the germplasm's JSON
  std::string csv;        // its CSV row
  std::string country;    // the list of the lines of its country
};

std::string_view speciesNameOf(bool durum);  // the binomial, as a reader writes it
void appendLinePage(std::string& out, const LinePageFacts& facts, const LinePageLinks& links);

}  // namespace ventrask::web
