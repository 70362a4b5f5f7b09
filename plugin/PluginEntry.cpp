#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

// Called by the format wrappers once per plug-in instance. The wrappers use what this returns
// without a check, so it never returns null: this unit always has a port factory, and the one
// failure left, running out of memory, propagates as it does from any allocation the wrappers
// make.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qelmora::hw::Processor(ombrix::makeUnit());
}
