// The CSV for spreadsheets (?excel=1, ventrask-query --excel): the RFC 4180 text with a
// UTF-8 byte-order mark in front, so Excel reads the accents, and an apostrophe put before
// every field that a spreadsheet would run as a formula: one beginning with =, +, -, @, a
// tab or a CR (OWASP's advice on CSV injection). A lone "-", the mark of an absent locus,
// runs as nothing and stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace ventrask {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The byte-order mark, then the CSV text (as CsvWriter makes it: quotes doubled, CR LF
// rows) with its fields guarded.
std::string excelSafeCsv(std::string_view csv);
// The guarded fields alone, appended to out: for a CSV written in pieces of whole rows.
void appendExcelGuarded(std::string& out, std::string_view csv);

bool needsFormulaGuard(std::string_view field);

}  // namespace ventrask
