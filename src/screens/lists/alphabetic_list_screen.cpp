// Placeholder: this screen returns at once until it is built.
#include "screens/screens.h"

namespace ventrask {

void alphabeticListScreen(App&) {}

}  // namespace ventrask
