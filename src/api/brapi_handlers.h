// The handlers of the BrAPI calls (the table in brapi_calls.cpp names them): the Core calls
// in brapi_core_calls.cpp, germplasm in brapi_germplasm_calls.cpp, the attributes and their
// values in brapi_attribute_calls.cpp. Each listing handler filters by the criteria its
// Listing reads; the {id} handlers answer 404 for an id that names nothing.
#pragma once

#include "api/brapi_calls.h"

namespace ventrask::brapi {

http::Response serverInfo(const CallInput& input);
http::Response commonCropNames(const CallInput& input);

const Listing* germplasmListing();
http::Response listGermplasm(const CallInput& input);
http::Response germplasmById(const CallInput& input);
http::Response germplasmMcpd(const CallInput& input);

const Listing* attributeListing();
const Listing* attributeValueListing();
http::Response listAttributes(const CallInput& input);
http::Response attributeCategories(const CallInput& input);
http::Response attributeById(const CallInput& input);
http::Response listAttributeValues(const CallInput& input);
http::Response attributeValueById(const CallInput& input);

}  // namespace ventrask::brapi
