#pragma once

// The engine's guard, so that the processor and the engine flush the same way.
#include "units/ombrix/BrovaFlushDenormals.h"

namespace qelmora::hw
{
using brova::ScopedFlushDenormals;
} // namespace qelmora::hw
