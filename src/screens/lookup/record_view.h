// The record view of the accession lookup: a record in the record panel, with its four
// buttons, until a click leads back to the hit list, the search or the main menu. The view
// owns the record it shows (its panels read it again later); app.record views that copy
// meanwhile and is empty afterwards.
#pragma once

#include "data/line_record.h"
#include "screens/lookup/lookup_session.h"

namespace ventrask {

LookupStep recordView(App& app, LookupSession& session, LineRecordCopy shown);

}  // namespace ventrask
