// The Core calls: serverinfo (the call table as the standard lists it, written once) and
// commoncropnames (the one crop).
#include <string>

#include "api/brapi_envelope.h"
#include "api/brapi_handlers.h"
#include "api/brapi_mapping.h"

namespace ventrask::brapi {

namespace {

std::string serverInfoText() {
  Json list = Json::array();
  for (const Call& call : brapiCalls()) {
    Json methods = Json::array();
    for (std::string_view m : call.methods) methods.push_back(m);
    list.push_back({{"contentTypes", {kJsonType}},
                    {"dataTypes", {kJsonType}},
                    {"methods", methods},
                    {"service", call.service},
                    {"versions", {"2.1"}}});
  }
  Json info = {
      {"calls", list},
      {"contactEmail", nullptr},
      {"documentationURL", nullptr},
      {"location", nullptr},
      {"organizationName", nullptr},
      {"organizationURL", nullptr},
      {"serverDescription",
       "Ventrask: a read-only database of glutenin alleles in wheat lines (BrAPI v2.1, Core "
       "and Germplasm calls)"},
      {"serverName", "Ventrask"},
  };
  return dumpJson(info);
}

}  // namespace

http::Response serverInfo(const CallInput& input) {
  // The same for every request: written once.
  static const std::string text = serverInfoText();
  return singleResponse(text, input.status);
}

http::Response commonCropNames(const CallInput& input) {
  return textList(input.paging, {std::string(kCrop)}, input.status);
}

}  // namespace ventrask::brapi
