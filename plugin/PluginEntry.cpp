#include "client/hw/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

// Called by the format wrappers once per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qelmora::hw::Processor(ombrix::makeUnit());
}
