// The record view of the accession lookup: the current LineRecord in the record panel, with
// its four buttons, until a click leads back to the hit list, the search or the main menu.
#pragma once

#include "screens/lookup/lookup_session.h"

namespace ventrask {

LookupStep recordView(App& app, LookupSession& session);

}  // namespace ventrask
