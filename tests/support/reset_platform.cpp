// The starting state of the platform's and the engine's tests.
#include "platform/host.h"
#include "support/fixture.h"
#include "support/test_hooks.h"

namespace tvx::test {

void resetProgramState() {
    useFakeClock(true, TimeOfDay{10, 0, 0, 0});
    setAccessMode(AccessMode::ReadOnly);
}

}  // namespace tvx::test
