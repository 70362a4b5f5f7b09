/*
 * Checks the ombrix unit as plain data and then the Processor built from it: parameter order,
 * exact defaults, the answers given to a host, and the resources compiled in. Most tests call
 * makeUnit(), move the unit into a Processor and compare the host's parameters with the unit's
 * table, after which comes one more, bypass. Some change the unit first, to show how the Processor
 * takes an unknown kind or an absent port factory. The resource tests look up names both in
 * OmbrixData and through ombrix::data, which use different spellings.
 */
#include <gtest/gtest.h>

#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixData.h"
#include "units/ombrix/OmbrixUnit.h"

#include <cstring>

// The entry point through which JUCE's plug-in wrappers create the processor. The caller owns the
// object returned.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using qelmora::hw::Processor;

TEST(UnitDescription, SeventeenParametersInTableOrder)
{
    const auto unit = ombrix::makeUnit();
    // The position in this list is also the host's parameter index, as a later test checks, so an
    // id inserted in the middle would move all those after it.
    const char* ids[] = {"hfGain",  "hfFreq",  "hfBell",  "hmfGain", "hmfFreq", "hmfQ",
                         "lmfGain", "lmfFreq", "lmfQ",    "lfFreq",  "lfGain",  "lfBell",
                         "hpf",     "lpf",     "filters", "input",   "output"};
    ASSERT_EQ(unit.params.size(), std::size(ids));
    for (size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(unit.params[i].id, ids[i]);

    EXPECT_EQ(unit.product.id, "Ombrix");
    EXPECT_EQ(unit.product.presetExtension, ".ombrixpreset");
    ASSERT_EQ(unit.presets.size(), 1u);
    EXPECT_EQ(unit.presets[0].name, "Init");
    EXPECT_TRUE(unit.presets[0].values.empty());
    EXPECT_EQ(unit.face.bindings.size(), 13u);
    // The switch drives bypass the other way round: EQ in means bypass off.
    EXPECT_TRUE(unit.face.bindings.at("eq_in").invert);
    EXPECT_EQ(unit.face.bindings.at("eq_in").param, "bypass");
    ASSERT_EQ(unit.face.eqBands.size(), 6u);
    EXPECT_EQ(unit.face.eqBands[4].colour.getARGB(), 0xFFE0484Cu);
    EXPECT_EQ(unit.face.meterSource, "out");
}

TEST(UnitDescription, PortFactoryGivesIndependentPorts)
{
    const auto unit = ombrix::makeUnit();
    auto a = unit.makePort();
    auto b = unit.makePort();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    // A setting made on one port must not show in the other, which it would if the factory handed
    // out shared state.
    a->setReference(true);
    EXPECT_FALSE(b->isReference());
    EXPECT_EQ(a->latencySamples(), 16);
}

// The three defaults that are not round numbers must come back bit-exact from the host range.
TEST(UnitDescription, ExactFloatDefaultsSurviveTheHostRange)
{
    Processor processor(ombrix::makeUnit());
    struct Exact
    {
        const char* id;
        // The expected value as raw bits: a difference in the last place shows here, where a
        // comparison with a tolerance would hide it.
        juce::uint32 bits;
    };
    for (const auto& e : {Exact{"hfFreq", 0x41000002u}, Exact{"lmfFreq", 0x3F00000Cu},
                          Exact{"lfFreq", 0x42EFFFFDu}})
    {
        auto* p = processor.parameter(e.id);
        ASSERT_NE(p, nullptr) << e.id;
        // getValue() is the host's 0 to 1 value, so the default has already been through the range
        // once by the time it is read back.
        const float plain = p->convertFrom0to1(p->getValue());
        juce::uint32 bits = 0;
        // Copying is the defined way to read the bits of a float; a cast pointer would break the
        // aliasing rules.
        std::memcpy(&bits, &plain, sizeof bits);
        EXPECT_EQ(bits, e.bits) << e.id;

        // Writes the value back as a host would when it restores a session. The bits must stay the
        // same, or repeated saving and loading could drift.
        p->setValueNotifyingHost(p->convertTo0to1(plain));
        const float again = p->convertFrom0to1(p->getValue());
        std::memcpy(&bits, &again, sizeof bits);
        EXPECT_EQ(bits, e.bits) << e.id << " after a round trip";
    }
}

TEST(ProcessorParameters, EighteenHostParametersEndingWithBypass)
{
    Processor processor(ombrix::makeUnit());
    const auto& all = processor.getParameters();
    ASSERT_EQ(all.size(), 18);
    int continuous = 0, switches = 0;
    for (int i = 0; i < 17; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(all[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), processor.unitSpec.params[size_t(i)].id);
        EXPECT_EQ(p->getVersionHint(), 1);
        if (dynamic_cast<juce::AudioParameterFloat*>(p) != nullptr)
            ++continuous;
        if (dynamic_cast<juce::AudioParameterBool*>(p) != nullptr)
            ++switches;
    }
    // 14 and 3 make up the 17, so no unit parameter is of some other type.
    EXPECT_EQ(continuous, 14);
    EXPECT_EQ(switches, 3);

    auto* bypass = dynamic_cast<juce::AudioParameterBool*>(all[17]);
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(bypass->getParameterID(), "bypass");
    EXPECT_EQ(bypass->getName(100), "Bypass");
    EXPECT_FALSE(bypass->get());
    EXPECT_EQ(processor.getBypassParameter(), bypass);
    // Bypass comes after the unit's parameters 0 to 16 and is not part of unitParameters().
    EXPECT_EQ(processor.bypassIndex(), 17);
    EXPECT_EQ(processor.unitParameters().size(), 17u);
}

TEST(ProcessorParameters, HostAnswers)
{
    Processor processor(ombrix::makeUnit());
    EXPECT_EQ(processor.getName(), "QM-L2 Channel EQ");
    EXPECT_EQ(processor.getAlternateDisplayNames(), juce::StringArray{"QM-L2"});
    EXPECT_EQ(processor.getLatencySamples(), 16);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getProgramName(0), "Init");
    // There is one program, and an index outside the range gives the same name.
    EXPECT_EQ(processor.getProgramName(5), "Init");
    EXPECT_EQ(processor.paramSpec("lpf")->unit, "kHz");
    // Unknown ids give null here and in parameter(), so callers have to check before they use the
    // result.
    EXPECT_EQ(processor.paramSpec("nope"), nullptr);
    EXPECT_EQ(processor.parameter("nope"), nullptr);
    EXPECT_EQ(processor.parameterTree.state.getType().toString(), "Ombrix");
}

TEST(ProcessorParameters, KindWithoutHostParameterLeavesNoNullBehind)
{
    auto unit = ombrix::makeUnit();
    unit.params[2].kind = 9; // hfBell becomes a kind the framework does not know
    Processor processor(std::move(unit));
    // One of the 17 unit parameters gets no host parameter, which leaves 16 and bypass. The list
    // closes up over the gap, so from there on its positions no longer match those in the unit's
    // table.
    EXPECT_EQ(processor.getParameters().size(), 17);
    EXPECT_EQ(processor.parameter("hfBell"), nullptr);
    for (auto* p : processor.unitParameters())
        EXPECT_NE(p, nullptr);
    EXPECT_EQ(processor.unitParameters().size(), 16u);
}

TEST(ProcessorParameters, UnitWithoutPortFactoryFailsClearly)
{
    auto unit = ombrix::makeUnit();
    unit.makePort = nullptr;
    // The exception is caught by hand because its message is checked too. FAIL covers the case
    // where the constructor returns normally.
    try
    {
        Processor processor(std::move(unit));
        FAIL() << "constructed without a port";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_NE(std::string(e.what()).find("no port factory"), std::string::npos) << e.what();
    }
}

TEST(ProcessorParameters, PluginEntryBuildsTheUnit)
{
    std::unique_ptr<juce::AudioProcessor> plugin(createPluginFilter());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "QM-L2 Channel EQ");
}

TEST(Resources, LookupsCompareTheWholeName)
{
    // Starts at a value that no lookup gives, so the 0 written on a miss can be seen.
    int size = -1;
    // "art_bg_poH" hashes like "art_bg_png": a hash-only lookup would hand out the panel art.
    EXPECT_EQ(OmbrixData::getNamedResource("art_bg_poH", size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(OmbrixData::getNamedResource("", size), nullptr);
    EXPECT_EQ(OmbrixData::getNamedResource(nullptr, size), nullptr);
    // Names in this table have an underscore in place of the dot, so the original file name is not
    // found.
    EXPECT_EQ(OmbrixData::getNamedResource("theme.json", size), nullptr);

    // Unlike the lookup above, ombrix::data does not write the size on a miss. Its names are the
    // original ones, and upper and lower case differ.
    size = 77;
    EXPECT_EQ(ombrix::data("Controls.json", size), nullptr);
    EXPECT_EQ(size, 77) << "a miss leaves the size alone";
    EXPECT_EQ(ombrix::data("strips/knob_1.png", size), nullptr);
    EXPECT_TRUE(ombrix::image("strips/knob_1.png").isNull());
}

TEST(Resources, TextDocumentsAreCompiledIn)
{
    const juce::File root(QM_SOURCE_DIR);
    for (const char* name : {"controls.json", "theme.json"})
    {
        const auto file = root.getChildFile("resources").getChildFile(name);
        // A document that is not in the source folder is passed over and does not fail the test.
        if (!file.existsAsFile())
            continue;
        int size = 0;
        const char* bytes = ombrix::data(name, size);
        ASSERT_NE(bytes, nullptr) << name;
        EXPECT_EQ(size, file.getSize()) << name;
        juce::MemoryBlock onDisk;
        file.loadFileAsData(onDisk);
        EXPECT_EQ(std::memcmp(bytes, onDisk.getData(), onDisk.getSize()), 0) << name;

        juce::String resName(name);
        resName = resName.replace(".", "_");
        int bySize = 0;
        // Compares the pointers, not the contents: both lookups must lead to the same compiled-in
        // copy.
        EXPECT_EQ(OmbrixData::getNamedResource(resName.toRawUTF8(), bySize), bytes);
        EXPECT_STREQ(OmbrixData::getNamedResourceOriginalFilename(resName.toRawUTF8()), name);
    }
}

} // namespace
