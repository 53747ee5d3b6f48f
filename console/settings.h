// The settings record and the defaults block live in engine/settings.h, where the batch
// tool, which links no console code, reads them too.
#pragma once
#include "engine/settings.h"
