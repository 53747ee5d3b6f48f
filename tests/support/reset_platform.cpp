// The starting state of the platform's and the engine's tests.
#include "support/fixture.h"
#include "support/test_hooks.h"

namespace tvx::test {

void resetProgramState() { resetHostState(); }

}  // namespace tvx::test
