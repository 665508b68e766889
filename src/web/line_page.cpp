/*
 * A line's page is made in two steps: lineFactsOf turns the record, its Payne result and the
 * catalogue into UTF-8 texts and optionals, and appendLinePage writes these as HTML. lineFactsOf
 * leaves id and countryCode empty, so they have to be set between the two calls. An unset optional
 * or an empty text carries "not given" from the first step to the second, where the wording is
 * chosen.
 */
#include "web/line_page.h"

#include <algorithm>

#include "data/locus.h"
#include "data/numeric_value.h"
#include "display/windows1252_utf8.h"
#include "domain/citation_text.h"
#include "domain/line_match.h"
#include "domain/payne_score_rules.h"
#include "export/line_csv.h"
#include "web/html_text.h"

namespace ventrask::web {

namespace {

// The highest source slot lineFactsOf will read, whatever count the record states.
constexpr int kSourceSlots = 7;

std::string sevenDigits(float value) {
  std::string out;
  appendSevenDigits(out, value);
  return out;
}

void appendRow(std::string& out, std::string_view header, std::string_view value) {
  out += "<tr><th scope=\"row\">";
  appendEscaped(out, header);
  out += "</th><td>";
  appendEscaped(out, value);
  out += "</td></tr>\n";
}

// Has no default case, so a compiler can warn when an enumerator is added. Unknown leaves the
// switch and shares the last return with a value outside the enumeration.
std::string ryeText(RyeTranslocation rye) {
  switch (rye) {
    case RyeTranslocation::Present: return "present (Glu-B3 j)";
    case RyeTranslocation::Possible: return "possible (one of the Glu-B3 alternatives is j)";
    case RyeTranslocation::Absent: return "absent";
    case RyeTranslocation::Unknown: break;
  }
  return "not known (no Glu-B3 allele given)";
}

}  // namespace

std::string_view speciesNameOf(bool durum) {
  return durum ? "Triticum turgidum subsp. durum (durum wheat)" : "Triticum aestivum (bread wheat)";
}

// Lookups use the record's own bytes and only the texts for display are converted to UTF-8.
// Passing a converted code to rowOf could miss a match when it holds a character outside ASCII.
LinePageFacts lineFactsOf(int position, const LineRecord& record, const PayneResult& payne,
                          const ReferenceData& refs) {
  LinePageFacts facts;
  facts.position = position;
  facts.name = windows1252ToUtf8(record.name);
  facts.origin = windows1252ToUtf8(record.origin);
  facts.durum = isDurum(record);
  // Loci count from 1, so element 0 of facts.loci stays empty and the index is the locus number
  // itself.
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    LocusFacts& l = facts.loci[locus];
    l.field = windows1252ToUtf8(record.alleles[locus]);
    // An empty field keeps an empty alternatives list, which the page's score table tests to print
    // its "not given" row.
    if (record.alleles[locus].empty()) continue;
    for (std::string_view code : payne::alternativesOf(record.alleles[locus])) {
      AlleleReading& reading = l.alternatives.emplace_back();
      reading.code = windows1252ToUtf8(code);
      // Row 0 means the catalogue lacks this code. The reading stays in the list with found false,
      // so the page can still show the code and say why it has no score.
      const int row = payne::rowOf(refs, locus, code);
      reading.found = row > 0;
      if (row == 0) continue;
      reading.subunits = windows1252ToUtf8(refs.allele(locus, row, payne::kSubunitField));
      // Only the loci up to kGluD1 carry a Payne score; for the others payneScore stays unset.
      if (locus <= kGluD1) {
        const double score = numericValue(refs.allele(locus, row, payne::kScoreField));
        // A negative number stands for no score, while 0 is a real score and is kept.
        if (score >= 0) reading.payneScore = sevenDigits(static_cast<float>(score));
      }
    }
  }
  // These texts come from the Payne result, not from the alternatives read above, so the allele
  // table shows that result's wording for the first three loci.
  for (int locus = kGluA1; locus <= kGluD1; ++locus)
    facts.hmwSubunits[locus] = windows1252ToUtf8(payne.subunits[locus]);
  facts.rye = ryeTranslocationOf(record.alleles[kGluB3]);
  if (payne.valid()) facts.payneScore = sevenDigits(payne.score);
  // A value of 0 or below counts as not given, here and for EXT.
  if (record.rmax() > 0) facts.rmax = sevenDigits(record.rmax());
  if (record.ext() > 0) facts.ext = sevenDigits(record.ext());
  // Keeps the slots within 1 to 7: a count of 9 reads seven sources, and a count of 0 or less
  // makes the loop below run not at all.
  const int used = std::clamp<int>(record.sourceCount(), 0, kSourceSlots);
  for (int slot = 1; slot <= used; ++slot) {
    const int number = record.sourceRef(slot);
    facts.sources.emplace_back(number, windows1252ToUtf8(fullCitation(refs, number)));
  }
  return facts;
}

// Writes from the facts and links alone, with no lookup of its own. The heading, first table
// caption, description and citation share one title, so they name the line alike.
void appendLinePage(std::string& out, const LinePageFacts& f, const LinePageLinks& links) {
  // A line without a name is titled by its id, so id must be set by now.
  const std::string title = f.name.empty() ? "Line " + f.id : f.name;
  appendPageStart(out, PageHead{title, links.basePath, links.canonical,
                                "Glutenin alleles of the wheat line " + title});
  out += "<article>\n<h1>";
  appendEscaped(out, title);
  out += "</h1>\n<dl class=\"facts\">\n<dt>Origin</dt><dd>";
  appendEscaped(out, f.origin.empty() ? "not given" : f.origin);
  if (!f.countryCode.empty()) {
    out += " (<abbr title=\"ISO 3166-1 alpha-3\">";
    appendEscaped(out, f.countryCode);
    out += "</abbr>)";
  }
  out += "</dd>\n<dt>Species</dt><dd>";
  appendEscaped(out, speciesNameOf(f.durum));
  out += "</dd>\n<dt>1B/1R</dt><dd>";
  appendEscaped(out, ryeText(f.rye));
  out += "</dd>\n<dt>germplasmDbId</dt><dd>";
  appendEscaped(out, f.id);
  out += "</dd>\n<dt>Position in the file</dt><dd>" + std::to_string(f.position) + "</dd>\n</dl>\n";

  out += "<h2 id=\"alleles\">Glutenin alleles</h2>\n<table aria-labelledby=\"alleles\">\n"
         "<caption>The six glutenin loci of ";
  appendEscaped(out, title);
  out += "</caption>\n<thead><tr><th scope=\"col\">Locus</th><th scope=\"col\">Allele</th>"
         "<th scope=\"col\">Subunits</th></tr></thead>\n<tbody>\n";
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    const LocusFacts& l = f.loci[locus];
    out += "<tr><th scope=\"row\">";
    appendEscaped(out, locusName(locus));
    out += "</th><td>";
    // Three cases: an empty field was never filled in, "-" states that the locus is absent, and
    // anything else is shown as read, alternatives included.
    appendEscaped(out, l.field.empty() ? "not given" : l.field == "-" ? "- (locus absent)" : l.field);
    out += "</td><td>";
    std::string subunits;
    // The first three loci have a ready text. For the rest the alternatives' subunits are joined
    // here, with a slash put in only once some text stands before it.
    if (locus <= kGluD1) {
      subunits = f.hmwSubunits[locus];
    } else {
      for (const AlleleReading& r : l.alternatives) {
        if (!subunits.empty()) subunits += "/";
        subunits += r.subunits;
      }
    }
    appendEscaped(out, subunits);
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";

  out += "<h2 id=\"scores\">Quality scores</h2>\n<table aria-labelledby=\"scores\">\n"
         "<caption>Payne score and Protein Scoring System (PSS) estimates</caption>\n<tbody>\n";
  // The conditional builds a temporary string, which lives until the call ends, so the string_view
  // parameter stays valid while the row is written.
  appendRow(out, "Payne score", f.payneScore ? *f.payneScore : "insufficient data");
  appendRow(out, "RMAX", f.rmax ? *f.rmax : "not given");
  appendRow(out, "EXT", f.ext ? *f.ext : "not given");
  out += "</tbody>\n</table>\n";
  out += "<table>\n<caption>The Payne score's parts: each alternative of the "
         "high-molecular-weight loci</caption>\n<thead><tr><th scope=\"col\">Locus</th>"
         "<th scope=\"col\">Allele</th><th scope=\"col\">Subunits</th>"
         "<th scope=\"col\">Payne score</th></tr></thead>\n<tbody>\n";
  // Gives one row to each alternative, so a field a/b at one locus takes two rows, both headed
  // with the locus name.
  for (int locus = kGluA1; locus <= kGluD1; ++locus) {
    const LocusFacts& l = f.loci[locus];
    // Needs no else: with no alternatives the loop below writes nothing, and this is the locus's
    // only row.
    if (l.alternatives.empty()) {
      out += "<tr><th scope=\"row\">";
      appendEscaped(out, locusName(locus));
      out += "</th><td>not given</td><td></td><td>not found</td></tr>\n";
    }
    for (const AlleleReading& r : l.alternatives) {
      out += "<tr><th scope=\"row\">";
      appendEscaped(out, locusName(locus));
      out += "</th><td>";
      appendEscaped(out, r.code);
      out += "</td><td>";
      appendEscaped(out, r.subunits);
      out += "</td><td>";
      // found is tested first because a code missing from the catalogue has no score either and
      // would otherwise read "no score".
      appendEscaped(out, !r.found ? "not in the catalogue" : r.payneScore ? *r.payneScore : "no score");
      out += "</td></tr>\n";
    }
  }
  out += "</tbody>\n</table>\n<p class=\"note\">A locus with alternatives (a/b) adds the average "
         "of its alternatives' scores; the score stands only when every alternative is in the "
         "catalogue and has a score.</p>\n";

  out += "<h2 id=\"sources\">Sources</h2>\n";
  if (f.sources.empty()) {
    out += "<p>No source is recorded for this line.</p>\n";
  } else {
    out += "<ol class=\"sources\">\n";
    // A number without a citation is still listed, so the reader sees that the record refers to
    // it.
    for (const auto& [number, citation] : f.sources) {
      out += "<li>[" + std::to_string(number) + "] ";
      appendEscaped(out, citation.empty() ? "(no reference has this number)" : citation);
      out += "</li>\n";
    }
    out += "</ol>\n";
  }

  out += "<h2 id=\"links\">This line elsewhere</h2>\n<ul>\n";
  // Escapes for HTML only, turning & into &amp; in the attribute. Any percent-encoding must
  // already be in the href.
  auto link = [&](const std::string& href, std::string_view text) {
    out += "<li><a href=\"";
    appendEscaped(out, href);
    out += "\">";
    appendEscaped(out, text);
    out += "</a></li>\n";
  };
  link(links.brapi, "As BrAPI germplasm (JSON)");
  link(links.csv, "Its CSV row");
  // Without an origin there is no country to list, so the link is left out.
  if (!f.origin.empty()) link(links.country, "The lines of " + f.origin);
  link(links.basePath + "/", "Open in the program (look it up by its name)");
  out += "</ul>\n<p>Cite this page as: ";
  appendEscaped(out, title + ", Ventrask, " + links.canonical);
  out += "</p>\n</article>\n";
  appendPageEnd(out);
}

}  // namespace ventrask::web
