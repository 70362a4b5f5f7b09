/*
 * Exercises the naming, saving, checking and loading of a unit's preset files, using real files in
 * a scratch folder and a live processor. The fixture tests set parameters or write a file by hand,
 * call save, check or load, and compare the returned flag, message and file with what is on disk
 * and in the processor. Saving and loading both move the processor's preset tag, and only on
 * success, so many tests set a known tag first and look for it afterwards. A refused file must
 * leave values, tag and undo history alone, which the last test repeats over randomly damaged
 * files.
 */
#include <gtest/gtest.h>

#include "client/hw/state/HwPresetFile.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include <cmath>
#include <filesystem>
#include <csignal>
#include <map>
#include <string>

#if !JUCE_WINDOWS
#include <sys/resource.h>
#endif
#include <unistd.h>

namespace
{
using qelmora::hw::PresetFile;
using qelmora::hw::Processor;
using qelmora::hw::ProductInfo;

// Builds a whole unit just to return a copy of its product part, so the result does not depend on
// the unit's lifetime.
ProductInfo product()
{
    return ombrix::makeUnit().product;
}

// A scratch folder per test, removed afterwards.
class PresetFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name and creates nothing, so the folder is made in
        // the next step. If that fails, the fatal assertion keeps the test body from running.
        folder = juce::File::createTempFile("qm-presets");
        ASSERT_TRUE(folder.createDirectory().wasOk());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Replaces whatever the file held, so a test can reuse one name. The arguments ask for UTF-8
    // without a byte order mark and leave line breaks unchanged, so the bytes on disk match the
    // text; the size checks at the cap count on that.
    juce::File write(const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.getChildFile(name);
        file.replaceWithText(text, false, false, nullptr);
        return file;
    }

    // Collects the normalised 0 to 1 values in parameter order, so two snapshots of processors
    // with the same unit can be compared with a plain ==.
    std::vector<float> values(const Processor& p) const
    {
        std::vector<float> v;
        for (auto* param : p.getParameters())
            v.push_back(param->getValue());
        return v;
    }

    // Takes the value in the parameter's own units, such as dB, and normalises it, since the
    // host-facing setter works on 0 to 1. The id must name a parameter of the unit, as the result
    // of the lookup is used directly.
    void setPlain(Processor& p, const char* id, float plain)
    {
        auto* param = p.parameter(id);
        param->setValueNotifyingHost(param->convertTo0to1(plain));
    }

    juce::File folder;
    // The test framework builds a new fixture for each test, so settings, tag and MIDI mappings do
    // not carry over from one test to the next.
    Processor processor{ombrix::makeUnit()};
};

//==================================================================================================
struct NameCase
{
    const char* chosen;
    const char* saved;
};

class WithExtension : public testing::TestWithParam<NameCase>
{
};

TEST_P(WithExtension, GivesTheFileASaveGoesTo)
{
    const juce::File folder("/presets");
    const auto result =
        PresetFile::withExtension(product(), folder.getChildFile(GetParam().chosen));
    EXPECT_EQ(result, folder.getChildFile(GetParam().saved));
}

// The right extension is kept in whatever letter case it was typed. Another ending counts as an
// extension, and is replaced, when it has 1 to 15 letters or digits after the dot: "Mix 1.0" loses
// ".0". Endings with other characters ("2-b", "wav~"), with 16 letters, or with nothing after the
// dot belong to the name, so the extension is added behind them. A dot at the very start, as in
// ".mix", does not begin an extension either.
INSTANTIATE_TEST_SUITE_P(
    PresetFile, WithExtension,
    testing::Values(NameCase{"Vocal", "Vocal.ombrixpreset"},
                    NameCase{"Vocal.OMBRIXPRESET", "Vocal.OMBRIXPRESET"},
                    NameCase{"Bright.xml", "Bright.ombrixpreset"},
                    NameCase{"Mix 1.0", "Mix 1.ombrixpreset"},
                    NameCase{"Mix 1.2-b", "Mix 1.2-b.ombrixpreset"},
                    NameCase{"Take.abcdefghijklmno", "Take.ombrixpreset"}, // 16 with dot
                    NameCase{"Take.abcdefghijklmnop", "Take.abcdefghijklmnop.ombrixpreset"},
                    NameCase{"Take.", "Take..ombrixpreset"},
                    NameCase{"Take.wav~", "Take.wav~.ombrixpreset"},
                    NameCase{".mix", ".mix.ombrixpreset"}));

TEST(PresetFileNames, EmptyFileStaysEmpty)
{
    // An empty file means no choice was made; adding an extension to it would turn that into a
    // path, and save could no longer answer that no file was chosen.
    EXPECT_EQ(PresetFile::withExtension(product(), juce::File()), juce::File());
}

TEST(PresetFileNames, SuggestedNames)
{
    // Only the part after the last slash is used, trimmed of spaces. When nothing is left, as with
    // "Vocals / ", the fallback name applies, and characters such as ':' and '?' are dropped
    // rather than replaced.
    const std::pair<const char*, const char*> cases[] = {{"Vocals / Bright", "Bright"},
                                                         {"Drums / Kick / Tight", "Tight"},
                                                         {"  Warm  ", "Warm"},
                                                         {"   ", "My preset"},
                                                         {"", "My preset"},
                                                         {"Vocals / ", "My preset"},
                                                         {"A:B?", "AB"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(PresetFile::suggestedFileName(name), expected) << name;
}

TEST(PresetFileNames, DefaultFolderIsPerModelUnderDocuments)
{
    const auto folder = PresetFile::defaultFolder(product());
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    // The folder carries the product's display name, QM-L2, not the id Ombrix that appears in the
    // file's root tag and extension.
    EXPECT_EQ(folder,
              documents.getChildFile("Qelmora").getChildFile("QM-L2").getChildFile("Presets"));
}

#ifdef _WIN32
// Windows names the documents folder through the shell: a real folder in the user's profile.
TEST(PresetFileNames, WindowsDocumentsAreInTheUsersProfile)
{
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    const auto profile = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    EXPECT_TRUE(documents.isDirectory()) << documents.getFullPathName();
    EXPECT_TRUE(documents.isAChildOf(profile)) << documents.getFullPathName();
    // Works on the real documents folder, not the scratch folder, so the preset folder stays there
    // after the test.
    EXPECT_TRUE(PresetFile::ensureDefaultFolder(product()).isDirectory());
}
#endif

//==================================================================================================
TEST_F(PresetFolder, SavedFileHoldsTheSettingsInOrder)
{
    setPlain(processor, "hfGain", 2.5f);
    // Makes one mapping: arm a parameter, feed a controller message through processMidi, then run
    // the timer callback by hand so that the mapping is completed without waiting for a timer.
    processor.midiLearn.armFor("hfGain");
    processor.midiLearn.processMidi(
        []
        {
            juce::MidiBuffer b;
            b.addEvent(juce::MidiMessage::controllerEvent(1, 74, 0), 0);
            return b;
        }());
    processor.midiLearn.timerCallback();
    ASSERT_EQ(processor.midiLearn.getMappings().size(), 1u);

    const auto outcome = PresetFile::save(processor, folder.getChildFile("My preset"));
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_TRUE(outcome.message.isEmpty());
    // The chosen name had no extension, so the outcome has to report the file really written, not
    // the one passed in.
    EXPECT_EQ(outcome.file, folder.getChildFile("My preset.ombrixpreset"));

    const auto text = outcome.file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto root = juce::parseXML(text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "Ombrix");
    // Compared by index below, so the order of the attributes is checked as well as their values.
    const std::pair<const char*, const char*> attributes[] = {{"program", "0"},
                                                              {"product", "Ombrix"},
                                                              {"productName", "QM-L2"},
                                                              {"presetFormat", "1"},
                                                              {"presetName", "My preset"}};
    // Fatal on purpose: the loop indexes the expected array by the file's attribute count, and a
    // longer list would read past its end.
    ASSERT_EQ(root->getNumAttributes(), static_cast<int>(std::size(attributes)));
    for (int i = 0; i < root->getNumAttributes(); ++i)
    {
        EXPECT_EQ(root->getAttributeName(i), attributes[i].first);
        EXPECT_EQ(root->getAttributeValue(i), attributes[i].second);
    }

    // Keyed by id, so a parameter written twice would collapse into one entry and make the size
    // fall short of the parameter count, provided the rest is complete.
    std::map<juce::String, double> saved;
    for (auto* param : root->getChildIterator())
    {
        EXPECT_EQ(param->getTagName(), "PARAM");
        saved[param->getStringAttribute("id")] = param->getDoubleAttribute("value");
    }
    EXPECT_EQ(saved.size(), processor.getParameters().size()); // bypass included
    EXPECT_EQ(saved["hfGain"], 2.5);
    EXPECT_EQ(saved.count("bypass"), 1u);
    // The processor holds a mapping at this point, so its absence from the text shows that saving
    // leaves it out rather than that there was none.
    EXPECT_FALSE(text.contains("MIDI_MAPPINGS"));
    EXPECT_EQ(processor.presetTag(), "user:My preset");

    // The mapping itself stays with the session.
    EXPECT_EQ(processor.midiLearn.getMappings().size(), 1u);
    EXPECT_TRUE(processor.parameterTree.state.getChildWithName("MIDI_MAPPINGS").isValid());
}

TEST_F(PresetFolder, SaveLoadSaveGivesIdenticalBytes)
{
    const std::pair<const char*, float> settings[] = {
        {"hfGain", 7.3f},  {"hfFreq", 11.2f}, {"hfBell", 1.0f}, {"lmfFreq", 0.9f},
        {"lfFreq", 63.0f}, {"hpf", 80.0f},    {"lpf", 12.5f},   {"output", -3.7f}};
    for (const auto& [id, plain] : settings)
        setPlain(processor, id, plain);

    const auto first = PresetFile::save(processor, folder.getChildFile("Round"));
    ASSERT_TRUE(first.ok) << first.message;
    const auto firstBytes = first.file.loadFileAsString();

    // A new processor starts from its defaults, so any setting that matches afterwards came out of
    // the file.
    Processor fresh(ombrix::makeUnit());
    const auto loaded = PresetFile::load(fresh, first.file);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(fresh.presetTag(), "user:Round");
    // Exact equality of the normalised floats: the text in the file must carry enough digits for a
    // value such as 7.3 to come back as the same float, or the second save could differ.
    for (const auto& [id, plain] : settings)
        EXPECT_EQ(fresh.parameter(id)->getValue(), processor.parameter(id)->getValue()) << id;

    // The file goes first, so the bytes read below can only come from the second save. That save
    // uses the same path because presetName follows the file name; another name would change the
    // bytes by itself.
    ASSERT_TRUE(first.file.deleteFile());
    const auto second = PresetFile::save(fresh, first.file);
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.file.loadFileAsString(), firstBytes);
}

// The name is written escaped into the file, and the escapes must pass the reader's checks.
TEST_F(PresetFolder, NameWithMarkupCharactersLoadsBack)
{
#if JUCE_WINDOWS
    const juce::String name = "R&B 'Live' 1"; // Windows allows no <, > or " in a file name
#else
    const juce::String name = "R&B <Live> \"'1'\"";
#endif
    const auto outcome = PresetFile::save(processor, folder.getChildFile(name));
    ASSERT_TRUE(outcome.ok) << outcome.message;
    Processor fresh(ombrix::makeUnit());
    const auto loaded = PresetFile::load(fresh, outcome.file);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    // The tag must hold the raw characters again, so the escapes have been undone exactly once on
    // the way back.
    EXPECT_EQ(fresh.presetTag(), "user:" + name);
}

TEST_F(PresetFolder, SaveCreatesMissingFolders)
{
    // Neither "a" nor "b" exists yet, so save has to make the whole chain of parents.
    const auto deep = folder.getChildFile("a").getChildFile("b").getChildFile("Deep");
    const auto outcome = PresetFile::save(processor, deep);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_TRUE(outcome.file.existsAsFile());
}

TEST_F(PresetFolder, SaveReplacesTheChosenFileItself)
{
    // The name already ends in the preset extension, so the path written equals the path chosen.
    // That is what allows replacing here, in contrast to the next test.
    const auto target = write("Same.ombrixpreset", "old");
    setPlain(processor, "hfGain", -4.0f);
    const auto outcome = PresetFile::save(processor, target);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const auto root = juce::parseXML(target);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByAttribute("id", "hfGain")->getDoubleAttribute("value"), -4.0);
    // Counting the files in the folder shows that the save ended with the target alone, whatever
    // it wrote on the way.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1); // no temporary left behind
}

TEST_F(PresetFolder, SaveRefusesToReplaceAFileTheUserDidNotChoose)
{
    const auto existing = write("Mix 1.ombrixpreset", "keep me");
    processor.applyPresetTag("user:Before");
    // "Mix 1.0" becomes "Mix 1.ombrixpreset", because ".0" counts as an extension. That file
    // exists but is not the path passed in, so save must refuse and report the file that stands in
    // the way.
    const auto outcome = PresetFile::save(processor, folder.getChildFile("Mix 1.0"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.file, existing);
    EXPECT_EQ(outcome.message,
              "A preset named \"Mix 1.ombrixpreset\" already exists, so it was not "
              "replaced. Choose that file to replace it, or another name.");
    EXPECT_EQ(existing.loadFileAsString(), "keep me");
    EXPECT_EQ(processor.presetTag(), "user:Before");
}

TEST_F(PresetFolder, SaveFailuresLeaveEverythingAsItWas)
{
    processor.applyPresetTag("user:Before");

    // The parent path is an ordinary file, so no folder can be made there; the message names the
    // folder and not the preset.
    const auto notAFolder = write("plain", "a file where a folder should be");
    const auto inFile = PresetFile::save(processor, notAFolder.getChildFile("Vocal"));
    EXPECT_FALSE(inFile.ok);
    EXPECT_EQ(inFile.message,
              "The folder " + notAFolder.getFullPathName() + " could not be created.");

    // Not even root may make folders under /proc.
    const juce::File uncreatable("/proc/qm-no-such/Presets");
    const auto noFolder = PresetFile::save(processor, uncreatable.getChildFile("Vocal"));
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.message,
              "The folder " + uncreatable.getFullPathName() + " could not be created.");

    // A folder already bears the exact name of the preset. Its parent exists, so the failure comes
    // at the write step and gives the write message, and the folder itself must survive.
    const auto folderTarget = folder.getChildFile("Taken.ombrixpreset");
    ASSERT_TRUE(folderTarget.createDirectory().wasOk());
    const auto onFolder = PresetFile::save(processor, folderTarget);
    EXPECT_FALSE(onFolder.ok);
    EXPECT_EQ(onFolder.message, "The preset could not be written to " +
                                    folderTarget.getFullPathName() +
                                    ". Check that the folder is not read-only.");
    EXPECT_TRUE(folderTarget.isDirectory());

    const auto none = PresetFile::save(processor, juce::File());
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "No file was chosen.");

    // One check after four different failures: none of them may have moved the tag.
    EXPECT_EQ(processor.presetTag(), "user:Before");
}

#if !JUCE_WINDOWS
// POSIX only: a file size limit and a folder nobody may write.
// A disk that fills up mid-write: the process's file size limit makes the write come up short.
TEST_F(PresetFolder, ShortWriteLeavesTheExistingPresetIntact)
{
    const auto first = PresetFile::save(processor, folder.getChildFile("Keep"));
    ASSERT_TRUE(first.ok) << first.message;
    juce::MemoryBlock before;
    ASSERT_TRUE(first.file.loadFileAsData(before));

    // Changes the settings, so a save that did get through would give other bytes than those kept
    // in "before".
    setPlain(processor, "hfGain", -9.0f);
    processor.applyPresetTag("user:Before");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process can raise the soft one
    // again afterwards. 256 bytes is less than a full set of parameters takes, so the write must
    // stop partway.
    small.rlim_cur = 256;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error instead, which is the path under test, so this has to
    // come before the limit is set.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto outcome = PresetFile::save(processor, first.file);
    // Put back before any expectation runs, because the limit covers the whole process and would
    // also hit test output that goes to a file. The limit is lifted before the signal handler
    // returns.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "The preset could not be written to " +
                                   first.file.getFullPathName() +
                                   ". Check that the folder is not read-only.");
    juce::MemoryBlock after;
    ASSERT_TRUE(first.file.loadFileAsData(after));
    // A byte comparison: the old preset must be whole, neither cut short nor partly overwritten by
    // the failed save.
    EXPECT_EQ(after, before);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1); // no temporary left behind
    EXPECT_EQ(processor.presetTag(), "user:Before");
}

TEST_F(PresetFolder, UnwritableFolderGivesTheWriteMessage)
{
    // Not even root may create files under /proc.
    const juce::File target("/proc/qm-preset-test.ombrixpreset");
    // The parent, /proc, does exist here, so save gets past the folder step and fails on the
    // write, unlike the path under a missing /proc folder above.
    const auto outcome = PresetFile::save(processor, target);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "The preset could not be written to " + target.getFullPathName() +
                                   ". Check that the folder is not read-only.");
}
#endif

//==================================================================================================
const char* const validBody =
    "<PARAM id=\"hfGain\" value=\"2.5\"/><PARAM id=\"bypass\" value=\"0\"/>";

// Builds a complete preset text whose defaults pass the check, so a case can replace just the part
// it is about. The body and attributes go in unescaped, which lets cases insert broken markup. The
// text ends in a closing tag and a line break, and cases that cut characters off the end count on
// that.
juce::String preset(const juce::String& body = validBody,
                    const juce::String& rootAttributes =
                        "program=\"0\" product=\"Ombrix\" productName=\"QM-L2\" presetFormat=\"1\"",
                    const juce::String& tag = "Ombrix")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " " + rootAttributes + ">" +
           body + "</" + tag + ">\n";
}

struct CheckCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* label;
    juce::String text;
    // The middle of the sentence: the test puts the quoted file name before it and ", so it was
    // not loaded." after it.
    const char* why; // null: passes
};

// Takes the parameter through WithParamInterface because TestWithParam derives from testing::Test
// as well, and together with PresetFolder that would give two copies of that base.
class CheckSentence : public PresetFolder, public testing::WithParamInterface<CheckCase>
{
};

TEST_P(CheckSentence, FirstFailingCheckGivesItsSentence)
{
    const auto& c = GetParam();
    const auto file = write("Case.ombrixpreset", c.text);
    // Starts out null, so the checks below can tell that the parsed tree is handed over on success
    // and left null on refusal.
    std::unique_ptr<juce::XmlElement> parsed;
    const auto outcome = PresetFile::check(product(), "Ombrix", file, &parsed);
    EXPECT_EQ(outcome.file, file);
    if (c.why == nullptr)
    {
        EXPECT_TRUE(outcome.ok) << outcome.message;
        EXPECT_NE(parsed, nullptr);
        return;
    }
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(parsed, nullptr);
    EXPECT_EQ(outcome.message,
              juce::String("\"Case.ombrixpreset\" ") + c.why + ", so it was not loaded.");
}

// The nested elements follow the valid settings, so depth is the only thing that can fail: 8
// levels pass, while 100000 must be refused as damage instead of exhausting the stack in a
// recursive parser.
juce::String nested(int depth)
{
    // std::string grows geometrically; appending to a juce::String is quadratic here.
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<a>";
        close += "</a>";
    }
    return preset(validBody + juce::String(open + close));
}

// For cut, unparsable or refused markup. The truncated case drops 12 characters: the line break,
// the 9 of "</Ombrix>" and the "/>" of the last setting. A document type declaration also gets
// this sentence, whether it defines entities or names an outside file.
constexpr const char* damaged = "is damaged or incomplete";
// A number may have spaces around it, a sign, a bare leading point and an exponent, so " -.5E+1 "
// passes as -5. "1,5", "1e" and a lone "+" do not, nor do the words inf and nan. "1e309" is well
// formed but too large for a double, so it is refused too.
constexpr const char* notNumber = "has a setting that is not a number";
// Given when no PARAM element has a non-empty id. Letter case matters, so a "param" element does
// not count.
constexpr const char* noSettings = "has no QM-L2 settings in it";
// Given for whatever does not read as the whole number 1, not just for higher numbers: a missing,
// empty, zero or negative format gets it, and so do "1.0", "1e0" and "0x1". Spaces, a plus sign
// and a leading zero are accepted, so " +01 " passes.
constexpr const char* newer = "was saved by a newer version of QM-L2";

// Product cases: a foreign file is named by its productName, or by its product id if that is
// missing, while a missing id, a wrong root tag or an id differing only in letter case gives the
// plain "not a preset" sentence. Character references must be complete, non-zero and within
// Unicode; "&#X31;" passes with its capital X. A bare ampersand is damage in the body but allowed
// in a comment. A processing instruction is accepted before the root only. A bad value counts even
// when its PARAM has no id.
INSTANTIATE_TEST_SUITE_P(
    PresetFile, CheckSentence,
    testing::Values(
        CheckCase{"valid", preset(), nullptr}, CheckCase{"empty", "", "is empty"},
        CheckCase{"truncated", preset().dropLastCharacters(12), damaged},
        CheckCase{"notXml", "just some words", damaged},
        CheckCase{"trailingGarbage", preset() + "<!-- -->", damaged},
        CheckCase{"doctype",
                  "<?xml version=\"1.0\"?><!DOCTYPE Ombrix [<!ENTITY a \"&a;&a;\">]>" +
                      preset(validBody).fromFirstOccurrenceOf("?>", false, false),
                  damaged},
        CheckCase{"externalDoctype",
                  "<?xml version=\"1.0\"?><!DOCTYPE Ombrix SYSTEM \"/etc/passwd\">" +
                      preset(validBody).fromFirstOccurrenceOf("?>", false, false),
                  damaged},
        CheckCase{"undefinedEntity", preset("<PARAM id=\"hfGain\" value=\"&xx;\"/>"), damaged},
        CheckCase{"undefinedNumberEntity", preset("<PARAM id=\"hfGain\" value=\"&12;\"/>"),
                  damaged},
        CheckCase{"badCharacterReference", preset("<PARAM id=\"hfGain\" value=\"&#x;1\"/>"),
                  damaged},
        CheckCase{"referenceBeyondUnicode", preset("<PARAM id=\"hfGain\" value=\"&#x110031;\"/>"),
                  damaged},
        CheckCase{"referenceToNul", preset("<PARAM id=\"hfGain\" value=\"1&#0;\"/>"), damaged},
        CheckCase{"upperCaseHexReference", preset("<PARAM id=\"hfGain\" value=\"&#X31;\"/>"),
                  nullptr},
        CheckCase{"bareAmpersand", preset("<PARAM id=\"hfGain\" value=\"1\"/>& 2"), damaged},
        CheckCase{"ampersandInComment", preset(juce::String(validBody) + "<!-- a & b -->"),
                  nullptr},
        CheckCase{"escapedValue", preset("<PARAM id=\"hfGain\" value=\"&#49;&#x2e;5\"/>"), nullptr},
        CheckCase{"instructionThenText", preset(juce::String(validBody) + "<?x?>b"), damaged},
        CheckCase{"instructionInQuotes", preset("<PARAM id=\"a\"\"v<?x a=\"1\"?>b\" value=\"1\"/>"),
                  damaged},
        CheckCase{"instructionAfterRoot", preset() + "<?x?>", damaged},
        CheckCase{"instructionInside", preset(juce::String(validBody) + "<?x?>"), damaged},
        CheckCase{"instructionBeforeRoot", "<?xml version=\"1.0\"?><?other x?>" + preset(),
                  nullptr},
        // "<!-->" and "<?>" do not close for the parser: what they hide from the check must not
        // reach it, here a declaration that recurses without end through an entity.
        CheckCase{"doctypeBehindAnOpenComment",
                  "<!--> <?x --> <!DOCTYPE Ombrix [<!ENTITY a \"x&a;\"> <!ENTITY b \"<?>\">]>" +
                      preset(juce::String(validBody) + "<!--> <![CDATA[ --> &a; ]]>")
                          .fromFirstOccurrenceOf("?>", false, false),
                  damaged},
        CheckCase{"doctypeBehindAnEmptyInstruction",
                  "<?> <!-- ?> <!DOCTYPE Ombrix [<!ENTITY c \"<-->\">]>" +
                      preset(validBody).fromFirstOccurrenceOf("?>", false, false),
                  damaged},
        CheckCase{"emptyCommentInside", preset(juce::String(validBody) + "<!---->"), nullptr},
        CheckCase{"deeplyNested", nested(100000), damaged},
        CheckCase{"modestNesting", nested(8), nullptr},
        CheckCase{"selfClosingRoot",
                  "<Ombrix product=\"Ombrix\" productName=\"QM-L2\" presetFormat=\"1\"/>",
                  noSettings},
        CheckCase{"otherProduct",
                  preset(validBody, "product=\"Zephyr\" productName=\"ZX-9\" presetFormat=\"1\"",
                         "Zephyr"),
                  "is a preset for ZX-9"},
        CheckCase{"otherProductNoName",
                  preset(validBody, "product=\"Zephyr\" presetFormat=\"1\"", "Zephyr"),
                  "is a preset for Zephyr"},
        CheckCase{"noProduct", preset(validBody, "presetFormat=\"1\""), "is not a QM-L2 preset"},
        CheckCase{"otherTag", preset(validBody, "product=\"Ombrix\" presetFormat=\"1\"", "Other"),
                  "is not a QM-L2 preset"},
        CheckCase{"productCase",
                  preset(validBody, "product=\"ombrix\" productName=\"\" presetFormat=\"1\""),
                  "is not a QM-L2 preset"},
        CheckCase{"newerFormat", preset(validBody, "product=\"Ombrix\" presetFormat=\"2\""), newer},
        CheckCase{"hugeFormat",
                  preset(validBody, "product=\"Ombrix\" presetFormat=\"99999999999999999999\""),
                  newer},
        CheckCase{"noFormat", preset(validBody, "product=\"Ombrix\""), newer},
        CheckCase{"emptyFormat", preset(validBody, "product=\"Ombrix\" presetFormat=\"\""), newer},
        CheckCase{"zeroFormat", preset(validBody, "product=\"Ombrix\" presetFormat=\"0\""), newer},
        CheckCase{"negativeFormat", preset(validBody, "product=\"Ombrix\" presetFormat=\"-1\""),
                  newer},
        CheckCase{"fractionFormat", preset(validBody, "product=\"Ombrix\" presetFormat=\"1.0\""),
                  newer},
        CheckCase{"exponentFormat", preset(validBody, "product=\"Ombrix\" presetFormat=\"1e0\""),
                  newer},
        CheckCase{"hexFormat", preset(validBody, "product=\"Ombrix\" presetFormat=\"0x1\""), newer},
        CheckCase{"textFormat", preset(validBody, "product=\"Ombrix\" presetFormat=\"one\""),
                  newer},
        CheckCase{"handWrittenFormat",
                  preset(validBody, "product=\"Ombrix\" presetFormat=\" +01 \""), nullptr},
        CheckCase{"valueInf", preset("<PARAM id=\"hfGain\" value=\"inf\"/>"), notNumber},
        CheckCase{"valueNan", preset("<PARAM id=\"hfGain\" value=\"nan\"/>"), notNumber},
        CheckCase{"valueHuge", preset("<PARAM id=\"hfGain\" value=\"1e309\"/>"), notNumber},
        CheckCase{"valueComma", preset("<PARAM id=\"hfGain\" value=\"1,5\"/>"), notNumber},
        CheckCase{"valueEmpty", preset("<PARAM id=\"hfGain\" value=\"  \"/>"), notNumber},
        CheckCase{"valueMissing", preset("<PARAM id=\"hfGain\"/>"), notNumber},
        CheckCase{"valueTwoPoints", preset("<PARAM id=\"hfGain\" value=\"1.2.3\"/>"), notNumber},
        CheckCase{"valueInnerMinus", preset("<PARAM id=\"hfGain\" value=\"1-2\"/>"), notNumber},
        CheckCase{"valueJustE", preset("<PARAM id=\"hfGain\" value=\"e\"/>"), notNumber},
        CheckCase{"valueJustPlus", preset("<PARAM id=\"hfGain\" value=\"+\"/>"), notNumber},
        CheckCase{"valueBadExponent", preset("<PARAM id=\"hfGain\" value=\"1e\"/>"), notNumber},
        CheckCase{"valueWithoutIdStillChecked",
                  preset(juce::String(validBody) + "<PARAM value=\"x\"/>"), notNumber},
        CheckCase{"valueExponent", preset("<PARAM id=\"hfGain\" value=\"1e3\"/>"), nullptr},
        CheckCase{"valueSigned", preset("<PARAM id=\"hfGain\" value=\" -.5E+1 \"/>"), nullptr},
        CheckCase{"noParams", preset("<OTHER id=\"hfGain\" value=\"1\"/>"), noSettings},
        CheckCase{"paramsWithoutIds", preset("<PARAM value=\"1\"/><PARAM id=\"\" value=\"2\"/>"),
                  noSettings},
        CheckCase{"paramsInOtherLetterCase", preset("<param id=\"hfGain\" value=\"5\"/>"),
                  noSettings}),
    [](const testing::TestParamInfo<CheckCase>& caseInfo)
    { return std::string(caseInfo.param.label); });

TEST_F(PresetFolder, CheckOfAFileNameAndSize)
{
    // The content is a passing preset, so the extension alone causes the refusal. Passing null for
    // the last argument is allowed when the caller does not want the parsed tree.
    const auto wrongExtension = write("Vocal.xml", preset());
    EXPECT_EQ(PresetFile::check(product(), "Ombrix", wrongExtension, nullptr).message,
              "\"Vocal.xml\" is not a QM-L2 preset. QM-L2 presets end in .ombrixpreset.");

    const auto missing = folder.getChildFile("Gone.ombrixpreset");
    EXPECT_EQ(PresetFile::check(product(), "Ombrix", missing, nullptr).message,
              "\"Gone.ombrixpreset\" could not be found.");

    // A folder with a perfect preset name is treated like a missing file, since there is nothing
    // in it to read.
    const auto aFolder = folder.getChildFile("Dir.ombrixpreset");
    ASSERT_TRUE(aFolder.createDirectory().wasOk());
    EXPECT_EQ(PresetFile::check(product(), "Ombrix", aFolder, nullptr).message,
              "\"Dir.ombrixpreset\" could not be found.");

    // One byte over the cap, though the text inside would pass; at the cap it does pass.
    auto padded = [](juce::int64 total)
    {
        // Pads with spaces in front of the first PARAM, where they are harmless white space inside
        // the root. A space is one byte in UTF-8, so the result has exactly the requested number
        // of bytes and still parses.
        const auto text = preset();
        const auto pad =
            static_cast<int>(total - static_cast<juce::int64>(text.getNumBytesAsUTF8()));
        return text.replaceFirstOccurrenceOf("<PARAM",
                                             juce::String::repeatedString(" ", pad) + "<PARAM");
    };
    const auto tooLarge = write("Big.ombrixpreset", padded(PresetFile::maxBytes + 1));
    // Confirms that the file on disk really is one byte over the cap; otherwise the refusal below
    // would not pin down the limit.
    ASSERT_EQ(tooLarge.getSize(), PresetFile::maxBytes + 1);
    EXPECT_EQ(PresetFile::check(product(), "Ombrix", tooLarge, nullptr).message,
              "\"Big.ombrixpreset\" is too large to be a preset, so it was not loaded.");
    // Far past the cap, and sparse: refused by its size alone, before any of it is read.
    const auto huge = folder.getChildFile("Huge.ombrixpreset");
    ASSERT_TRUE(huge.create().wasOk());
    std::error_code resized;
    // 8 << 30 is 8 GiB, set as a length without writing data. The overload with an error code
    // reports a failure through the assertion below instead of throwing.
    std::filesystem::resize_file(huge.getFullPathName().toStdString(), 8ULL << 30, resized);
    ASSERT_FALSE(resized) << resized.message();
    EXPECT_EQ(PresetFile::check(product(), "Ombrix", huge, nullptr).message,
              "\"Huge.ombrixpreset\" is too large to be a preset, so it was not loaded.");
    ASSERT_TRUE(huge.deleteFile());

    const auto atCap = write("Cap.ombrixpreset", padded(PresetFile::maxBytes));
    ASSERT_EQ(atCap.getSize(), PresetFile::maxBytes);
    EXPECT_TRUE(PresetFile::check(product(), "Ombrix", atCap, nullptr).ok);

    // Bytes that are not UTF-8 text, or that hide a NUL, are damage.
    const auto binary = folder.getChildFile("Binary.ombrixpreset");
    const char raw[] = "\xff\xfe\x01<Ombrix product=\"Ombrix\" presetFormat=\"1\"/>";
    // The minus one leaves out the terminating zero of the literal, so the bytes 0xff and 0xfe,
    // which cannot occur in UTF-8, are what make this file bad.
    binary.replaceWithData(raw, sizeof raw - 1);
    EXPECT_EQ(PresetFile::check(product(), "Ombrix", binary, nullptr).message,
              "\"Binary.ombrixpreset\" is damaged or incomplete, so it was not loaded.");
    const auto text = preset();
    juce::MemoryBlock withNul(text.toRawUTF8(), text.getNumBytesAsUTF8());
    // Index 10 is the "i" of "version" in the first line. A reader that stops at a zero byte would
    // see only the ten characters before it, so the zero has to be noticed in the raw bytes.
    withNul[10] = 0;
    binary.replaceWithData(withNul.getData(), withNul.getSize());
    EXPECT_EQ(PresetFile::check(product(), "Ombrix", binary, nullptr).message,
              "\"Binary.ombrixpreset\" is damaged or incomplete, so it was not loaded.");
}

TEST_F(PresetFolder, LongForeignProductNameIsShortenedInTheMessage)
{
    // With the line break and "line" added below, the foreign name is 505 characters long, yet the
    // message must stay under 150 and on one line.
    const auto name = juce::String::repeatedString("N", 500);
    const auto file =
        write("Long.ombrixpreset",
              preset(validBody,
                     "product=\"X\" productName=\"" + name + "\nline\" presetFormat=\"1\"", "X"));
    const auto message = PresetFile::check(product(), "Ombrix", file, nullptr).message;
    EXPECT_TRUE(message.startsWith("\"Long.ombrixpreset\" is a preset for NNN"));
    EXPECT_LT(message.length(), 150);
    EXPECT_FALSE(message.containsChar('\n'));
}

//==================================================================================================
TEST_F(PresetFolder, LoadAppliesValuesButNotBypassOrMappings)
{
    // Bypass is switched on while the file says 0, so finding it still on after the load shows
    // that the file's bypass was passed over.
    processor.parameter("bypass")->setValueNotifyingHost(1.0f);
    processor.midiLearn.armFor("lfGain");
    juce::MidiBuffer cc;
    cc.addEvent(juce::MidiMessage::controllerEvent(1, 7, 0), 0);
    processor.midiLearn.processMidi(cc);
    processor.midiLearn.timerCallback();

    const auto file =
        write("Warm.ombrixpreset",
              preset("<PARAM id=\"hfGain\" value=\"5\"/><PARAM id=\"bypass\" value=\"0\"/>"));
    const auto outcome = PresetFile::load(processor, file);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    // The expected value goes through the same parameter's conversion, so both sides carry the
    // same rounding and can be compared exactly.
    EXPECT_EQ(processor.parameter("hfGain")->getValue(),
              processor.parameter("hfGain")->convertTo0to1(5.0f));
    EXPECT_EQ(processor.parameter("bypass")->getValue(), 1.0f);
    EXPECT_EQ(processor.presetTag(), "user:Warm");
    EXPECT_EQ(processor.midiLearn.getMappings().size(), 1u);
}

TEST_F(PresetFolder, LoadBringsValuesIntoRange)
{
    // Both extremes are finite doubles, so they pass the number check, although -1e300 does not
    // fit a float. They must end up at the ends of the range, 1 and 0 when normalised, rather than
    // as an infinity; "+3" is within range and stays as it is.
    const auto file =
        write("Wild.ombrixpreset",
              preset("<PARAM id=\"hfGain\" value=\"1e30\"/><PARAM id=\"lfGain\" value=\"-1e300\"/>"
                     "<PARAM id=\"hmfGain\" value=\"+3\"/>"));
    const auto outcome = PresetFile::load(processor, file);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(processor.parameter("hfGain")->getValue(), 1.0f);
    EXPECT_EQ(processor.parameter("lfGain")->getValue(), 0.0f);
    EXPECT_EQ(processor.parameter("hmfGain")->getValue(),
              processor.parameter("hmfGain")->convertTo0to1(3.0f));
}

TEST_F(PresetFolder, FailedLoadChangesNothing)
{
    setPlain(processor, "hfGain", 3.0f);
    processor.applyPresetTag("user:Current");
    const auto before = values(processor);
    // Remembered rather than assumed false, because setting hfGain above may itself have left
    // something to undo.
    const bool couldUndo = processor.undoHistory.canUndo();

    // The first text has a good value ahead of a bad one, so applying settings while still reading
    // would show up as a changed hfGain. The second holds only an unknown id and bypass, which
    // leaves nothing to apply. The third loses its last three characters and ends in "</Ombri".
    // The fourth has element names in the wrong letter case.
    const juce::String bad[] = {
        preset("<PARAM id=\"hfGain\" value=\"-5\"/><PARAM id=\"lfGain\" value=\"nan\"/>"),
        preset("<PARAM id=\"nothing\" value=\"1\"/><PARAM id=\"bypass\" value=\"1\"/>"),
        preset(validBody).dropLastCharacters(3),
        preset("<param id=\"hfGain\" value=\"5\"/><Param id=\"lfGain\" value=\"5\"/>")};
    for (const auto& text : bad)
    {
        const auto file = write("Bad.ombrixpreset", text);
        const auto outcome = PresetFile::load(processor, file);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(values(processor), before) << text;
        EXPECT_EQ(processor.presetTag(), "user:Current");
        EXPECT_EQ(processor.undoHistory.canUndo(), couldUndo);
    }

    const auto unknownOnly =
        write("Unknown.ombrixpreset", preset("<PARAM id=\"nothing\" value=\"1\"/>"));
    // check sees only the product, the tag and the file, so a PARAM with an unknown id is enough
    // for it. load has the processor at hand and refuses when no id matches a parameter, with the
    // same sentence.
    EXPECT_TRUE(PresetFile::check(product(), "Ombrix", unknownOnly, nullptr).ok);
    EXPECT_EQ(PresetFile::load(processor, unknownOnly).message,
              "\"Unknown.ombrixpreset\" has no QM-L2 settings in it, so it was not loaded.");
}

TEST_F(PresetFolder, DuplicateIdsAndUnknownIdsStillLoad)
{
    const auto file =
        write("Dup.ombrixpreset",
              preset("<PARAM id=\"zzz\" value=\"9\"/><PARAM id=\"hfGain\" value=\"4\"/>"
                     "<PARAM id=\"hfGain\" value=\"-4\"/>"));
    const auto outcome = PresetFile::load(processor, file);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const float v = processor.parameter("hfGain")->getValue();
    // Either of the two values is accepted; the test does not settle which duplicate wins, only
    // that the result is one of them and not a mixture.
    EXPECT_TRUE(v == processor.parameter("hfGain")->convertTo0to1(4.0f) ||
                v == processor.parameter("hfGain")->convertTo0to1(-4.0f));
}

// Random damage to a good file: every outcome is a sentence, and a refused file changes nothing.
TEST_F(PresetFolder, MutatedFilesNeverCrashOrHalfLoad)
{
    setPlain(processor, "hfGain", 6.0f);
    const auto good = PresetFile::save(processor, folder.getChildFile("Good"));
    ASSERT_TRUE(good.ok);
    juce::MemoryBlock original;
    // Kept in memory so that each round damages a clean copy; the damage does not pile up from
    // round to round.
    ASSERT_TRUE(good.file.loadFileAsData(original));

    // Mostly characters that mean something in the markup, in numbers or in the names used, so
    // many edits get past the first checks. The last one, 0xff, is not valid in UTF-8.
    const char alphabet[] = "<>/=\"' .-+eE0123456789!&;[]?PARAMidvalueOmbrix\n\xff";
    // A fixed seed makes each run damage the file in the same way, so the round number printed on
    // a failure identifies the same bytes next time.
    juce::Random random(20240611);
    for (int round = 0; round < 400; ++round)
    {
        juce::MemoryBlock bytes(original);
        const int edits = 1 + random.nextInt(8);
        for (int e = 0; e < edits; ++e)
        {
            // Fetched again for each edit, because an earlier edit may have moved the block or
            // changed its size.
            auto* data = static_cast<char*>(bytes.getData());
            const auto size = static_cast<int>(bytes.getSize());
            // nextInt needs a positive bound, and earlier edits can leave the block empty. The
            // index is then 0, which is why the overwrite case checks the size for itself.
            const int at = random.nextInt(juce::jmax(1, size));
            switch (random.nextInt(4))
            {
            case 0:
                // The bound leaves out the terminating zero of the alphabet string, so no NUL is
                // inserted here.
                if (size > 0)
                    data[at] = alphabet[random.nextInt(static_cast<int>(sizeof alphabet) - 1)];
                break;
            case 1:
                // Removes 0 to 15 bytes; a section that runs past the end is clipped by
                // removeSection.
                bytes.removeSection(static_cast<size_t>(at),
                                    static_cast<size_t>(random.nextInt(16)));
                break;
            case 2:
            {
                // A copy: inserting may move the block the bytes would come from.
                const int from = random.nextInt(juce::jmax(1, size));
                // Copies at most 7 bytes and never more than remain after "from": with 10 bytes
                // and from at 8, at most 2. An empty block gives a count of 0.
                const int count = juce::jmin(random.nextInt(8), size - from);
                const juce::MemoryBlock piece(data + from,
                                              static_cast<size_t>(juce::jmax(0, count)));
                bytes.insert(piece.getData(), piece.getSize(), static_cast<size_t>(at));
                break;
            }
            default:
                // Cuts the file off at a random point, as an interrupted copy would; an index of 0
                // leaves it empty.
                bytes.setSize(static_cast<size_t>(at));
                break;
            }
        }

        // A new processor for each round, so values accepted from one damaged file cannot hide or
        // cause a difference in the next.
        Processor target(ombrix::makeUnit());
        const auto before = values(target);
        const auto file = folder.getChildFile("Mutant.ombrixpreset");
        file.replaceWithData(bytes.getData(), bytes.getSize());
        const auto outcome = PresetFile::load(target, file);
        if (!outcome.ok)
        {
            EXPECT_TRUE(outcome.message.startsWith("\"Mutant.ombrixpreset\" ")) << outcome.message;
            EXPECT_EQ(values(target), before) << round;
            // The tag of a processor that has not loaded anything yet, so a refused file has not
            // put its own name there.
            EXPECT_EQ(target.presetTag(), "program:0");
        }
        // Runs for accepted files too. Damage may turn one number into another valid one, so no
        // exact value can be expected, only finite values within 0 to 1.
        for (const float v : values(target))
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << round;
    }
}

} // namespace
