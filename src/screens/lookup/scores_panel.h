// The Quality scores panel of the record view: the Payne score with its reference, and the
// stored PSS estimates RMAX and EXT with theirs, until a key is pressed.
#pragma once

namespace ventrask {

struct App;
struct PayneResult;

void showScoresPanel(App& app, const PayneResult& payne);

}  // namespace ventrask
