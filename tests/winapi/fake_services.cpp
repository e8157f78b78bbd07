// Placeholder until the fake service database lands.
#include "fake.h"

namespace fake {
void ResetServices() {}
}  // namespace fake
