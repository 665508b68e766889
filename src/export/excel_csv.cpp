#include "export/excel_csv.h"

namespace ventrask {

bool needsFormulaGuard(std::string_view field) {
  if (field.empty() || field == "-") return false;
  const char c = field.front();
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

std::string excelSafeCsv(std::string_view csv) {
  std::string out(kUtf8ByteOrderMark);
  appendExcelGuarded(out, csv);
  return out;
}

void appendExcelGuarded(std::string& out, std::string_view csv) {
  out.reserve(out.size() + csv.size() + csv.size() / 64 + 8);
  // Field by field: a quoted field is guarded inside its quotes. Only the first bytes of a
  // field decide, so a quoted field's text is decoded just far enough to see them.
  std::size_t i = 0;
  while (i <= csv.size()) {
    if (i == csv.size()) break;
    std::size_t end = i;
    if (csv[i] == '"') {
      end = i + 1;
      while (end < csv.size()) {
        if (csv[end] == '"') {
          if (end + 1 < csv.size() && csv[end + 1] == '"') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
      std::string decodedStart;
      for (std::size_t k = i + 1; k < end - 1 && decodedStart.size() < 2; ++k) {
        decodedStart += csv[k];
        if (csv[k] == '"') ++k;
      }
      const bool lone = end - i == 3 && csv[i + 1] == '-';
      out += '"';
      if (!lone && needsFormulaGuard(decodedStart)) out += '\'';
      out.append(csv.substr(i + 1, end - i - 1));
    } else {
      while (end < csv.size() && csv[end] != ',' && csv[end] != '\r' && csv[end] != '\n') ++end;
      const std::string_view field = csv.substr(i, end - i);
      if (needsFormulaGuard(field)) out += '\'';
      out.append(field);
    }
    // The separator after the field: a comma, or the row's end.
    if (end < csv.size() && csv[end] == ',') {
      out += ',';
      i = end + 1;
      if (i == csv.size()) break;
    } else {
      while (end < csv.size() && (csv[end] == '\r' || csv[end] == '\n')) out += csv[end++];
      i = end;
    }
  }
}

}  // namespace ventrask
