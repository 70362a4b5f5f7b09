// An instance whose editor never opens costs nothing of the interface: it loads none of the
// unit's images (the typefaces belong to the theme, which only the editor makes).

#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"

#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include <atomic>
#include <memory>

namespace
{

// Wraps the unit's image loader in a counter, so a test can see how many loads a processor built
// from this spec has caused.
struct CountedImages
{
    // Shared, so that a copy of the loader made along with the spec still adds to the number the
    // test reads.
    std::shared_ptr<std::atomic<int>> loads = std::make_shared<std::atomic<int>>(0);
    qelmora::hw::UnitSpec spec = ombrix::makeUnit();

    CountedImages()
    {
        // The loader is taken out before the member is replaced; a wrapper calling spec.face.image
        // itself would recurse without end.
        auto load = spec.face.image;
        spec.face.image = [loads = loads, load](const juce::String& name)
        {
            ++*loads;
            return load(name);
        };
    }
};

TEST(ProcessorWithoutEditor, LoadsNoImageWhateverTheHostAsks)
{
    CountedImages counted;
    {
        // The inner scope destroys the processor before the count is checked, so loads during its
        // destruction count too.
        qelmora::hw::Processor processor{counted.spec};
        processor.prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 50; ++block)
        {
            buffer.clear();
            buffer.setSample(0, 0, 0.5f);
            if (auto* p = processor.parameter("hfGain"))
                p->setValueNotifyingHost(static_cast<float>(block % 10) / 10.0f);
            processor.processBlock(buffer, midi);
        }
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        processor.setCurrentProgram(0);
        qmtest::pumpMessages(200);
    }
    EXPECT_EQ(counted.loads->load(), 0);
}

// Guards the zero above: if loads went past the counter, that test would pass without proving
// anything.
TEST(ProcessorWithoutEditor, TheImageCountSeesAnEditorsLoads)
{
    CountedImages counted;
    qelmora::hw::Processor processor{counted.spec};
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    EXPECT_GT(counted.loads->load(), 0);
}

} // namespace
