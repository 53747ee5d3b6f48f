// The screens' tests run on one program state, made fresh for each test.
#pragma once
#include "screens/program.h"
#include "support/console_state.h"

namespace tvx::test {

Program& program();
inline HitList& hits() { return program().session.hits(); }

}  // namespace tvx::test
