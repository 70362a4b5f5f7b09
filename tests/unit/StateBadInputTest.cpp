/*
 * Restores damaged, hostile or merely odd state chunks into a processor and checks what is left
 * afterwards. The table in badChunks() pairs a chunk builder with a check, and the parameterised
 * test runs each pair on a processor set away from its defaults, then saves and restores the
 * result to see that it is stable. Two outcomes are kept apart: a chunk refused as a whole leaves
 * everything as it was, while an accepted one resets what it does not name to defaults. A seeded
 * mutation test then damages a valid chunk thousands of times and looks for unusable values in
 * both compare slots.
 */
#include "tests/unit/StateFixture.h"

#include <functional>
#include <random>

// Host state chunks are outside input: whatever comes in, what is valid is restored, the rest is
// ignored, and no value that is not a finite number in range reaches a parameter or a snapshot.
namespace
{
using qelmora::hw::Preset;
using qelmora::hw::Processor;
using statetest::param;
using statetest::threePresets;

using Slot = Processor::Slot;

// A processor away from its defaults, so that both "ignored" and "took its default" show.
std::unique_ptr<Processor> changedProcessor()
{
    auto p = statetest::makeProcessor(threePresets());
    // Program 1 is chosen so that a chunk falling back to program 0 can be told from one that left
    // the program alone.
    p->setCurrentProgram(1);
    param(*p, "hfGain").setValueNotifyingHost(0.9f);
    param(*p, "lfGain").setValueNotifyingHost(0.1f);
    // The "user:" prefix marks the kind of preset and is not part of the name, which
    // expectUnchanged() reads back as "Before".
    p->applyPresetTag("user:Before");
    p->setViewProperty("displayOpen", "before");
    return p;
}

// Nothing is escaped here or in entry(), so a case can place broken markup anywhere in the text.
juce::String chunkWith(const juce::String& rootAttributes, const juce::String& children)
{
    return "<Ombrix " + rootAttributes + ">" + children + "</Ombrix>";
}

// The value is in the parameter's own units, unlike the v attribute of the compare slot's entries,
// which is normalised from 0 to 1.
juce::String entry(const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Converts a value in the parameter's units to the 0 to 1 form that getValue() returns, so that
// checks can be written with the same numbers as the chunk.
float normalised(Processor& p, const char* id, float plain)
{
    auto& prm = param(p, id);
    return prm.convertTo0to1(plain);
}

// The check for chunks refused as a whole. It compares the values set by changedProcessor(), so
// the two have to be changed together; many of these chunks carry a valid hfGain, which would show
// here if it were applied before the refusal.
void expectUnchanged(Processor& p)
{
    EXPECT_EQ(param(p, "hfGain").getValue(), 0.9f);
    EXPECT_EQ(param(p, "lfGain").getValue(), 0.1f);
    EXPECT_EQ(p.getUserPresetName(), "Before");
    EXPECT_EQ(p.getViewProperty("displayOpen", {}).toString(), "before");
}

// The chunk is a function, not ready bytes, because some builders make a processor of their own;
// that work is put off until the case runs instead of happening when the list is built to register
// the tests.
struct BadChunk
{
    const char* name;
    std::function<juce::MemoryBlock()> chunk;
    std::function<void(Processor&)> check;
};

// Only the text itself, with neither header nor terminating zero, as the byte count leaves the
// zero out.
juce::MemoryBlock rawBytes(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A chunk saved by a real processor. Its hfGain of 0.25 differs from the 0.9 in
// changedProcessor(), so a truncated copy that was partly applied would be noticed.
juce::MemoryBlock validChunk()
{
    auto p = statetest::makeProcessor(threePresets());
    param(*p, "hfGain").setValueNotifyingHost(0.25f);
    p->selectCompareSlot(Slot::B);
    return statetest::saveState(*p);
}

// Built once on first use, so the returned reference stays valid. Each name becomes part of a
// gtest test name and therefore has to be unique and made of letters, digits or underscores.
const std::vector<BadChunk>& badChunks()
{
    static const std::vector<BadChunk> cases = {
        {"Empty", [] { return juce::MemoryBlock(); }, expectUnchanged},
        {"OnlyTheHeader",
         []
         {
             auto b = statetest::wrap("");
             // The first 8 bytes are the header; cutting there leaves a chunk with no text at all.
             b.setSize(8);
             return b;
         },
         expectUnchanged},
        {"PlainXmlWithoutTheWrapping", [] { return rawBytes(chunkWith("", entry("hfGain", "3"))); },
         expectUnchanged},
        {"NotXml", [] { return statetest::wrap("this is not xml at all"); }, expectUnchanged},
        {"TruncatedInTheMiddle",
         []
         {
             const auto text = statetest::chunkText(validChunk());
             // The halved text gets a new header, so the XML is what breaks here. The next case
             // cuts the finished bytes instead, which leaves a header declaring more than is
             // there.
             return statetest::wrap(text.substring(0, text.length() / 2));
         },
         expectUnchanged},
        {"TruncatedBytes",
         []
         {
             auto b = validChunk();
             b.setSize(b.getSize() / 3);
             return b;
         },
         expectUnchanged},
        {"DeclaredLengthBeyondTheData",
         []
         {
             auto b = statetest::wrap(chunkWith("", entry("hfGain", "3")));
             // The second 32-bit word of the header is the text's length. The text itself is
             // complete, so the chunk must still load, with the length limited to the data
             // present.
             static_cast<juce::uint32*>(b.getData())[1] = 0x7fffffff;
             return b;
         },
         [](Processor& p)
         { EXPECT_EQ(param(p, "hfGain").getValue(), normalised(p, "hfGain", 3.0f)); }},
        {"AnotherUnitsType",
         []
         { return statetest::wrap("<Other program=\"0\">" + entry("hfGain", "3") + "</Other>"); },
         expectUnchanged},
        {"InvalidUtf8",
         []
         {
             auto b = statetest::wrap(chunkWith("userPreset=\"xx\"", entry("hfGain", "3")));
             // The index skips the 8-byte header and goes 25 bytes into the text. The byte 0xff
             // cannot occur anywhere in UTF-8.
             static_cast<char*>(b.getData())[8 + 25] = static_cast<char>(0xff);
             return b;
         },
         expectUnchanged},
        {"NestedTooDeep",
         []
         {
             juce::String open, close;
             for (int i = 0; i < 5000; ++i)
             {
                 open << "<d>";
                 close << "</d>";
             }
             // The valid entry comes before the deep nesting, yet must not be applied: the whole
             // text is judged before any value is taken from it.
             return statetest::wrap(chunkWith("", entry("hfGain", "3") + open + close));
         },
         expectUnchanged},
        {"UnknownIdsAreIgnoredAndUnnamedOnesTakeTheirDefault",
         [] {
             return statetest::wrap(
                 chunkWith("", entry("noSuchParam", "3") + entry("hmfGain", "4")));
         },
         [](Processor& p)
         {
             EXPECT_EQ(param(p, "hmfGain").getValue(), normalised(p, "hmfGain", 4.0f));
             // An accepted chunk describes the complete state. What it leaves out goes back to its
             // default, including the user preset's name and the program, and does not keep its
             // earlier value.
             EXPECT_EQ(param(p, "hfGain").getValue(), param(p, "hfGain").getDefaultValue());
             EXPECT_EQ(param(p, "lfGain").getValue(), param(p, "lfGain").getDefaultValue());
             EXPECT_EQ(p.getUserPresetName(), "");
             EXPECT_EQ(p.getCurrentProgram(), 0);
         }},
        {"TheFirstOfDuplicateIdsWins",
         []
         { return statetest::wrap(chunkWith("", entry("hfGain", "5") + entry("hfGain", "-5"))); },
         [](Processor& p)
         { EXPECT_EQ(param(p, "hfGain").getValue(), normalised(p, "hfGain", 5.0f)); }},
        {"ValuesThatAreNotPlainNumbersTakeTheDefault",
         []
         {
             // Several of these would pass a lenient reader: "3dB" starts with a number, "0x10" is
             // hexadecimal, "1,5" has a decimal comma and "1e999" overflows to infinity. The last
             // entry has no value attribute at all.
             return statetest::wrap(chunkWith(
                 "", entry("hfGain", "nan") + entry("lfGain", "inf") + entry("hmfGain", "-inf") +
                         entry("lmfGain", "1e999") + entry("input", "0x10") +
                         entry("output", "3dB") + entry("hpf", "") + entry("lpf", "1,5") +
                         "<PARAM id=\"hmfQ\"/>"));
         },
         [](Processor& p)
         {
             for (const char* id : {"hfGain", "lfGain", "hmfGain", "lmfGain", "input", "output",
                                    "hpf", "lpf", "hmfQ"})
                 EXPECT_EQ(param(p, id).getValue(), param(p, id).getDefaultValue()) << id;
         }},
        {"ValuesOutOfRangeAreLimitedToIt",
         [] {
             return statetest::wrap(
                 chunkWith("", entry("hfGain", "1000") + entry("lfGain", "-1e30")));
         },
         [](Processor& p)
         {
             // A readable number outside the range is limited and not replaced by the default:
             // 1000 ends at the top of the range, -1e30 at the bottom.
             EXPECT_EQ(param(p, "hfGain").getValue(), 1.0f);
             EXPECT_EQ(param(p, "lfGain").getValue(), 0.0f);
         }},
        {"ProgramOutOfRangeOrNotANumberFallsBackToTheFirst",
         [] { return statetest::wrap(chunkWith("program=\"99999999999999999999\"", "")); },
         [](Processor& p) { EXPECT_EQ(p.getCurrentProgram(), 0); }},
        {"ProgramNegative", [] { return statetest::wrap(chunkWith("program=\"-1\"", "")); },
         [](Processor& p) { EXPECT_EQ(p.getCurrentProgram(), 0); }},
        {"ProgramWithTrailingText", [] { return statetest::wrap(chunkWith("program=\"2x\"", "")); },
         [](Processor& p) { EXPECT_EQ(p.getCurrentProgram(), 0); }},
        {"ProgramValid", [] { return statetest::wrap(chunkWith("program=\"2\"", "")); },
         [](Processor& p) { EXPECT_EQ(p.getCurrentProgram(), 2); }},
        {"AbsurdlyLongTextsAreDropped",
         []
         {
             // One character over the limit in each case. The text is dropped, not shortened, and
             // its neighbours survive, as traceA in the same element shows.
             const auto longName = juce::String::repeatedString("n", Processor::maxNameLength + 1);
             const auto longView =
                 juce::String::repeatedString("v", Processor::maxViewTextLength + 1);
             return statetest::wrap(chunkWith(
                 "userPreset=\"" + longName + "\"",
                 "<COMPARE active=\"B\"><OTHER preset=\"user:" + longName + "\"/></COMPARE>" +
                     "<HW_VIEW displayOpen=\"" + longView + "\" traceA=\"1\"/>"));
         },
         [](Processor& p)
         {
             EXPECT_EQ(p.getUserPresetName(), "");
             EXPECT_EQ(p.getOtherSlot().tag, "");
             EXPECT_TRUE(p.getViewProperty("displayOpen", "unset").toString() == "unset");
             EXPECT_EQ(p.getViewProperty("traceA", {}).toString(), "1");
         }},
        {"OtherSlotValuesAreReadStrictlyAndLimited",
         []
         {
             // Each entry breaks one rule: the unknown slot C falls back to A, the unknown tag
             // becomes empty, nan takes the default, 2 and -1 are limited to 1 and 0, the first of
             // two lmfGain entries wins, and entries with an unknown or missing id are skipped.
             return statetest::wrap(chunkWith(
                 "", "<COMPARE active=\"C\"><OTHER preset=\"bogus:1\"><P id=\"hfGain\" v=\"nan\"/>"
                     "<P id=\"lfGain\" v=\"2\"/><P id=\"hmfGain\" v=\"-1\"/><P id=\"lmfGain\" "
                     "v=\"0.25\"/>"
                     "<P id=\"lmfGain\" v=\"0.75\"/><P id=\"nope\" v=\"0.5\"/><P "
                     "v=\"0.5\"/></OTHER></COMPARE>"));
         },
         [](Processor& p)
         {
             EXPECT_EQ(p.getCompareSlot(), Slot::A);
             const auto other = p.getOtherSlot();
             // Asserted before the lookups below, which index the snapshot by the parameter's
             // position in the processor's list.
             ASSERT_EQ(other.values.size(), static_cast<size_t>(p.getParameters().size()));
             EXPECT_EQ(other.tag, "");
             const auto at = [&](const char* id)
             {
                 for (int i = 0; i < p.getParameters().size(); ++i)
                     if (p.getParameters()[i] == p.parameter(id))
                         return other.values[static_cast<size_t>(i)];
                 // No normalised value is negative, so -1 for an id that was not found cannot
                 // match an expectation.
                 return -1.0f;
             };
             EXPECT_EQ(at("hfGain"), param(p, "hfGain").getDefaultValue());
             EXPECT_EQ(at("lfGain"), 1.0f);
             EXPECT_EQ(at("hmfGain"), 0.0f);
             EXPECT_EQ(at("lmfGain"), 0.25f);
             EXPECT_EQ(at("hfFreq"), param(p, "hfFreq").getDefaultValue());

             // Switching to the stored slot brings in only finite values in range.
             p.selectCompareSlot(Slot::B);
             EXPECT_EQ(param(p, "lfGain").getValue(), 1.0f);
         }},
        {"MappingsWithUnreadableFieldsAreDropped",
         []
         {
             // Of the four mappings the first and third have numbers that cannot be read and the
             // second names no parameter, so just the last one is kept.
             return statetest::wrap(
                 chunkWith("", "<MIDI_MAPPINGS><MAP cc=\"x\" ch=\"1\" param=\"hfGain\"/>"
                               "<MAP cc=\"7\" ch=\"1\" param=\"noSuchParam\"/><MAP cc=\"nan\" "
                               "ch=\"inf\" param=\"lfGain\"/>"
                               "<MAP cc=\"7\" ch=\"2\" param=\"lfGain\"/></MIDI_MAPPINGS>"));
         },
         [](Processor& p)
         {
             // An assertion, because the lines after it read the first element.
             ASSERT_EQ(p.midiLearn.getMappings().size(), 1u);
             EXPECT_EQ(p.midiLearn.getMappings()[0].param, "lfGain");
             EXPECT_EQ(p.midiLearn.getMappings()[0].cc, 7);
         }},
        {"EntitiesAndAForeignDeclarationAreNotFollowed",
         []
         {
             // A document type declaration makes the whole chunk refused, so even the harmless
             // hfGain entry beside it has no effect.
             return statetest::wrap(
                 "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE Ombrix [<!ENTITY x "
                 "SYSTEM \"file:///etc/passwd\">]>" +
                 chunkWith("userPreset=\"&x;\"", entry("hfGain", "2")));
         },
         expectUnchanged},
        {"SelfReferencingEntity",
         []
         {
             return statetest::wrap("<!DOCTYPE Ombrix [<!ENTITY a \"&a;x\">]>" +
                                    chunkWith("userPreset=\"&a;\"", entry("hfGain", "2")));
         },
         expectUnchanged},
        {"EntitiesThatExpandTenfoldAtEachLevel",
         []
         {
             // Each level refers ten times to the one before it, so l11 would expand to 10^11
             // copies of a three-letter text. The chunk has to be refused before anything expands
             // it.
             juce::String dtd = "<!DOCTYPE Ombrix [<!ENTITY l0 \"lol\">";
             for (int i = 1; i < 12; ++i)
                 dtd << "<!ENTITY l" << i << " \""
                     << juce::String::repeatedString("&l" + juce::String(i - 1) + ";", 10) << "\">";
             return statetest::wrap(dtd + "]>" + chunkWith("userPreset=\"&l11;\"", ""));
         },
         expectUnchanged},
        // "<!-->" and "<?>" do not close for the parser; behind them, a declaration whose entity
        // recurses without end and a nesting far deeper than the check allows.
        {"ADeclarationBehindAnOpenComment",
         []
         {
             // To the parser the first comment runs on to the "-->" behind "<?x", so the
             // declaration is live. A scan that took "<!-->" as closed would see an instruction
             // reaching to the "?>" inside entity b and miss the declaration. The same trick in
             // the body makes &a; look like part of a CDATA section.
             return statetest::wrap(
                 "<!--> <?x --> <!DOCTYPE Ombrix [<!ENTITY a \"x&a;\"> <!ENTITY b \"<?>\">]>" +
                 chunkWith("", entry("hfGain", "2") + "<!--> <![CDATA[ --> &a; ]]>"));
         },
         expectUnchanged},
        {"ADeclarationBehindAnEmptyInstruction",
         []
         {
             // The mirror image: for the parser the instruction ends behind "<!--", while a scan
             // that closed it at "<?>" would see a comment reaching to the "-->" inside entity c.
             // The 64 nested elements sit in an entity, so they do not show as nesting in the
             // body.
             return statetest::wrap(
                 "<?> <!-- ?> <!DOCTYPE Ombrix [<!ENTITY d \"" +
                 juce::String::repeatedString("<a>", 64) +
                 juce::String::repeatedString("</a>", 64) + "\"> <!ENTITY c \"<-->\">]>" +
                 chunkWith("", entry("hfGain", "2") + "<!--> <![CDATA[ --> &d; ]]>"));
         },
         expectUnchanged},
        // The parser loops for ever on an instruction followed by text inside an element.
        {"AnInstructionInsideAnElement",
         [] { return statetest::wrap(chunkWith("", entry("hfGain", "2") + "<?x?>b")); },
         expectUnchanged},
        // The parser reads an undeclared reference as its bare name: "&12;" would load as 12.
        {"AnUndeclaredEntityReference",
         [] { return statetest::wrap(chunkWith("", entry("hfGain", "&12;"))); }, expectUnchanged},
        {"NamesThatAreNotPlainXmlNames",
         [] {
             // An XML name may not begin with a digit. One such attribute in the view element
             // refuses the whole chunk, the valid parameter entry included.
             return statetest::wrap(
                 chunkWith("", entry("hfGain", "2") + "<HW_VIEW 1trace=\"1\"/>"));
         },
         expectUnchanged},
        {"UnquotedAttribute",
         [] { return statetest::wrap(chunkWith("program=2", entry("hfGain", "2"))); },
         expectUnchanged},
        {"TheRootInOtherLetterCase",
         [] { return statetest::wrap("<ombrix>" + entry("hfGain", "2") + "</ombrix>"); },
         expectUnchanged},
        {"EntriesInOtherLetterCaseAndTextAreIgnored",
         []
         {
             // Element names are matched with their case, so "param" and "p" are unknown elements
             // and are skipped, as is the loose text, without refusing the chunk.
             return statetest::wrap(
                 chunkWith("", "<param id=\"hfGain\" value=\"2\"/>" + entry("lfGain", "2") +
                                   "<COMPARE active=\"B\">text<OTHER preset=\"program:0\">more text"
                                   "<p id=\"hfGain\" v=\"0.75\"/><P id=\"lfGain\" "
                                   "v=\"0.25\"/></OTHER></COMPARE>"));
         },
         [](Processor& p)
         {
             EXPECT_EQ(param(p, "hfGain").getValue(), param(p, "hfGain").getDefaultValue());
             EXPECT_EQ(param(p, "lfGain").getValue(), normalised(p, "lfGain", 2.0f));
             EXPECT_EQ(p.getCompareSlot(), Slot::B);
             // B is active, so the PARAM entries describe B and OTHER holds A. Selecting A brings
             // in its stored 0.25 for lfGain and the default for hfGain, whose entry was skipped.
             p.selectCompareSlot(Slot::A);
             EXPECT_EQ(param(p, "hfGain").getValue(), param(p, "hfGain").getDefaultValue());
             EXPECT_EQ(param(p, "lfGain").getValue(), 0.25f);
         }},
    };
    return cases;
}

// The parameter is an index into badChunks(), which keeps the cases with their functions in one
// place.
class StateBadInput : public testing::TestWithParam<size_t>
{
};

TEST_P(StateBadInput, RestoresWhatIsValidAndNothingElse)
{
    const auto& c = badChunks()[GetParam()];
    auto p = changedProcessor();
    // Kept in a local so that the pointer passed on the next line stays valid for the whole call.
    const auto chunk = c.chunk();
    p->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    c.check(*p);
    // Comes after the case's own check, since some checks switch the compare slot and so bring
    // further restored values into the parameters.
    statetest::expectSane(*p);

    // Whatever was restored saves and restores again to the same state.
    const auto again = statetest::saveState(*p);
    // Starts from a new processor, so that anything the second chunk failed to carry over would
    // show as a difference between the two texts.
    auto fresh = statetest::makeProcessor(threePresets());
    fresh->setStateInformation(again.getData(), static_cast<int>(again.getSize()));
    EXPECT_EQ(statetest::chunkText(statetest::saveState(*fresh)), statetest::chunkText(again));
}

// The end of the range is the list's size, so a case added to the list is run without a change
// here.
INSTANTIATE_TEST_SUITE_P(Cases, StateBadInput, testing::Range<size_t>(0, badChunks().size()),
                         [](const testing::TestParamInfo<size_t>& i)
                         { return std::string(badChunks()[i.param].name); });

// Seeded mutations of valid chunks, restored one after another into the same processor.
TEST(StateBadInputMutations, NeverLeaveAnUnusableValue)
{
    auto source = statetest::makeProcessor(threePresets());
    // A fixed seed makes a failing round come back on the next run of the same build.
    std::mt19937 random(20261231);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (auto* prm : source->getParameters())
        prm->setValueNotifyingHost(unit(random));
    // The user preset's name doubles as a marker: the loop below recognises a restored chunk by
    // it.
    source->applyPresetTag("user:Seed");
    source->setViewProperty("displayOpen", 1);
    source->selectCompareSlot(Slot::B);
    const auto text = statetest::chunkText(statetest::saveState(*source));
    ASSERT_TRUE(text.isNotEmpty());

    // Pieces the format gives a meaning to, so that insertions hit numbers, quotes, tags and
    // entities more often than random bytes would.
    const char* tokens[] = {"nan",
                            "inf",
                            "-",
                            "1e999",
                            "\"",
                            "<",
                            ">",
                            "/>",
                            "&amp;",
                            "&#0;",
                            "<PARAM id=\"hfGain\" value=\"nan\"/>",
                            "<OTHER>",
                            "</COMPARE>",
                            "0x",
                            "program=\"-7\"",
                            "v=\"1e-50\"",
                            "\xc3\xa9"};
    // One target serves all rounds, so damage left behind by one chunk would also be met by the
    // next.
    auto target = statetest::makeProcessor(threePresets());
    int restored = 0;
    constexpr int rounds = 4000;
    for (int round = 0; round < rounds; ++round)
    {
        // Each round starts from the intact text; edits add up within a round but not across
        // rounds.
        std::string bytes = text.toStdString();
        const int edits = 1 + static_cast<int>(random() % 3);
        // An earlier edit may have emptied the text, and the modulo below would then divide by
        // zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const size_t at = random() % bytes.size();
            // The repeated labels set the weights: out of nine, two overwrite a byte, two erase 1
            // to 8 bytes, three insert a token, one copies a stretch of up to 199 bytes to another
            // place and one cuts off the rest.
            switch (random() % 9)
            {
            case 0:
            case 1:
                bytes[at] = static_cast<char>(random() % 256);
                break;
            case 2:
            case 3:
                bytes.erase(at, 1 + random() % 8);
                break;
            case 4:
            case 5:
            case 6:
                bytes.insert(at, tokens[random() % std::size(tokens)]);
                break;
            case 7:
                bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 200));
                break;
            default:
                bytes.resize(at);
                break;
            }
        }

        juce::MemoryBlock chunk;
        // About one chunk in eight goes in without a header, the others behind a header built by
        // hand.
        if (random() % 8 == 0)
        {
            chunk.append(bytes.data(), bytes.size()); // without the wrapping
        }
        else
        {
            chunk = statetest::wrap(juce::String());
            // Wrapping an empty text and keeping 8 bytes yields a header without any text of its
            // own.
            chunk.setSize(8);
            // The declared length is one too large, exact or one too small. For an empty text the
            // last of these wraps round to 0xffffffff.
            const auto declared = static_cast<juce::uint32>(bytes.size() + 1 - random() % 3);
            chunk.copyFrom(&declared, 4, 4);
            chunk.append(bytes.data(), bytes.size());
        }
        // Clears the user preset's name before the restore; otherwise a name left by an earlier
        // round would count a refused chunk as restored.
        target->applyPresetTag("program:0");
        target->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
        // A low estimate, since a chunk that was accepted but lost its name is not counted. More
        // than 4000 / 8 = 500 rounds have to get this far.
        restored += target->getUserPresetName().isNotEmpty() ? 1 : 0;
        statetest::expectSane(*target);
        // Switching slots moves the restored snapshot into the parameters, so the second check
        // covers the values that were hidden in the other slot.
        target->selectCompareSlot(target->getCompareSlot() == Slot::A ? Slot::B : Slot::A);
        statetest::expectSane(*target);
        // Stops at the first failing round and prints its text, which would otherwise be lost
        // among thousands of follow-up failures.
        if (testing::Test::HasFailure())
        {
            ADD_FAILURE() << "round " << round << ": " << bytes;
            break;
        }
    }
    // The mutations must reach the reading of values, not only the refusal of the whole chunk.
    EXPECT_GT(restored, rounds / 8) << restored;
}

} // namespace
