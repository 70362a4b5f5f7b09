#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include <exception>

// Called by the format wrappers once per plug-in instance. Nothing may be thrown into a host: a
// unit that cannot be built is reported and no instance is made.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    try
    {
        return new qelmora::hw::Processor(ombrix::makeUnit());
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog(juce::String("QM-L2 Channel EQ could not start: ") + e.what());
    }
    catch (...)
    {
        juce::Logger::writeToLog("QM-L2 Channel EQ could not start.");
    }
    return nullptr;
}
