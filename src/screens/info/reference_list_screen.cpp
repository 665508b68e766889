// Placeholder: this screen returns at once until it is built.
#include "screens/screens.h"

namespace ventrask {

void referenceListScreen(App&) {}

}  // namespace ventrask
