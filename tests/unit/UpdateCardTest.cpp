// The update card as a user meets it: a real card over a real editor-sized window on the
// (virtual) display, with the editor's look-and-feel, driven by key and mouse events handed to
// the window's peer, and rendered into images kept in the build folder.
#ifndef _WIN32 // driven through an X display

#include "client/hw/look/HwLookAndFeel.h"
#include "client/update/UpdateCard.h"
#include "client/update/UpdateChecker.h"

#include "tests/support/UpdateCheckerTestAccess.h"
#include "update/UpdateBuildSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>

namespace qelmora::update
{
namespace
{

using Access = UpdateCheckerTestAccess;

// The three bytes are a single character in UTF-8. The plain juce::String constructor expects
// ASCII, so fromUTF8 has to decode them.
const juce::String dots = juce::String::fromUTF8("\xe2\x80\xa6");

// A release one step newer than the 1.0.1 that the fixture's checker runs as. The version text has
// to parse, because the result is dereferenced directly.
Release namedRelease(const juce::String& name = "QM-L2 Channel EQ",
                     const juce::String& notes = "Quieter line stage.")
{
    Release release;
    release.id = "Ombrix";
    release.name = name;
    release.notes = notes;
    release.page = "https://qelmora.test/l2";
    release.version = *Version::parse("1.0.2");
    return release;
}

Installer someInstaller()
{
    Installer installer;
    installer.url = "https://dl.qelmora.test/l2.tar.gz";
    // The progress line shows this as 12.3 MB, counting a megabyte as 1,000,000 bytes; in units of
    // 1,048,576 it would be 11.8.
    installer.size = 12345678;
    installer.sha256 = juce::String::repeatedString("a", 64);
    return installer;
}

juce::File imageFolder()
{
    // ctest runs each test in the build's tests folder.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("update-card-images");
    folder.createDirectory();
    return folder;
}

// Hosts, and the framework in a standalone application, install an X error handler; a test
// process gets Xlib's default one, which ends the process on an error as harmless as asking
// about a window that another test process has just closed. This one ignores them, as a host's
// would.
void ignoreXErrors()
{
    using Handler = int (*)(void*, void*);
    // Being static, this runs once per process, however many tests call the function.
    static const bool installed = []
    {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, which is why
        // SetUp calls this after the window has gone to the desktop. The handle still counts as a
        // reference, so it is closed again below.
        void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (x11 == nullptr)
            return false;
        // Handler uses plain pointers where Xlib has its own types, so no X11 header is needed.
        // The handler set here applies to the whole process and stays in place after the test.
        auto* set = reinterpret_cast<Handler (*)(Handler)>(::dlsym(x11, "XSetErrorHandler"));
        if (set != nullptr)
            set([](void*, void*) { return 0; });
        ::dlclose(x11);
        return set != nullptr;
    }();
    juce::ignoreUnused(installed);
}

// Puts an 800 by 600 window on the display with a checker that runs as version 1.0.1. Tests choose
// the card's state through Access, send it keys and clicks, and then read its parts or a rendered
// image.
class CardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body, but TearDown still runs, with no checker made
        // and the window not on the desktop.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (the test script starts Xvfb)";
        theme.loadEmbeddedFaces();
        look = std::make_unique<hw::LookAndFeel>(theme);
        window.setLookAndFeel(look.get());
        window.setBounds(0, 0, 800, 600);
        window.setVisible(true);
        // Creates the peer through which press() and click() deliver their events; before this
        // call getPeer() gives null.
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        ignoreXErrors();
        auto config = UpdateChecker::Config::fromBuild();
        // Pages are noted down in place of being opened in a browser. The false leaves the query
        // parameters out of the text.
        config.openPage = [this](const juce::URL& url) { opened.add(url.toString(false)); };
        checker = std::make_unique<UpdateChecker>("Ombrix", "1.0.1", window, look.get(), config);
    }

    void TearDown() override
    {
        // The checker was given both the window and the look-and-feel, so it goes while both are
        // still there.
        checker.reset();
        window.removeFromDesktop();
        window.setLookAndFeel(nullptr);
    }

    // Needs a state to have been shown first: until then there is no card, and the pointer
    // dereferenced here is null.
    UpdateChecker::Overlay& card() { return *Access::card(*checker); }

    // Finds a part of the card by its component id. A missing part and one of another type both
    // throw with the id as the message, so the test fails by name and does not run on with a null
    // pointer.
    template <typename T> T& part(const char* id)
    {
        auto* found = dynamic_cast<T*>(card().findChildWithID(id));
        if (found == nullptr)
            throw std::runtime_error(id);
        return *found;
    }

    juce::Label& label(const char* id) { return part<juce::Label>(id); }
    juce::TextButton& button(const char* id) { return part<juce::TextButton>(id); }

    // What is shown of a part: its text when visible, else nothing.
    juce::String shownText(const char* id)
    {
        auto* child = card().findChildWithID(id);
        // A missing part and a hidden one give the same result, so a row of the table need not
        // tell them apart.
        if (child == nullptr || !child->isVisible())
            return {};
        if (auto* l = dynamic_cast<juce::Label*>(child))
            return l->getText();
        if (auto* b = dynamic_cast<juce::Button*>(child))
            return b->getButtonText();
        return {};
    }

    // Other tests' windows on the same display may take its keyboard focus at any moment:
    // this window takes it back (true once it has it).
    bool takeDisplayFocus()
    {
        auto& peer = *window.getPeer();
        // The focus arrives as an event from the display, so messages are pumped between asking
        // for it and looking again. Another window may take it in the meantime, hence the many
        // attempts.
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            if (peer.isFocused())
                return true;
            window.toFront(true);
            peer.grabFocus();
            qmtest::pumpMessages(10);
        }
        return peer.isFocused();
    }

    // Tries `attempt` with this window holding the display's focus until it reports that the
    // focus was where it should be; false when it never was.
    bool withDisplayFocus(const std::function<bool()>& attempt)
    {
        // The attempt runs only once the window has the focus, and may run up to 20 times, so what
        // is passed in has to be repeatable.
        for (int tries = 0; tries < 20; ++tries)
            if (takeDisplayFocus() && attempt())
                return true;
        return false;
    }

    // A key as the windowing system delivers it, to `focused`, which must hold the focus.
    void press(int keyCode, juce::Component& focused)
    {
        // On failure this leaves press() only; the calling test carries on without the key having
        // been sent.
        ASSERT_TRUE(withDisplayFocus(
            [&]
            {
                // Asked for again in each attempt, since losing the display's focus also takes it
                // from the component.
                focused.grabKeyboardFocus();
                return focused.hasKeyboardFocus(false);
            }));
        // The peer passes the key to the focused component and, if that does not use it, up
        // through its parents. This is how Escape pressed on a button can reach the card.
        window.getPeer()->handleKeyPress(juce::KeyPress(keyCode));
        qmtest::pumpMessages(10);
    }

    // Presses and releases the left button at the centre of the target. Without the pump, a caller
    // can look at the result before other events, such as a loss of focus, are handled.
    void click(juce::Component& target, bool thenPump = true)
    {
        auto& peer = *window.getPeer();
        // The event goes to the window at this position, so whichever component lies on top there
        // receives it, even if that is not the target.
        const auto at =
            window.getLocalPoint(&target, target.getLocalBounds().toFloat().getCentre());
        // Event times come from the fixture's own clock. A second between two clicks keeps them
        // from being taken for a double click, while press and release lie 10 ms apart.
        time += 1000;
        // Code may ask for the global modifier state as well as the event's own, so both say that
        // the button is down, and both are cleared for the release.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                              juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, time += 10);
        juce::ModifierKeys::currentModifiers = {};
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f,
                              time += 10);
        if (thenPump)
            qmtest::pumpMessages(10);
    }

    juce::Image render(const juce::String& name)
    {
        // At a scale of 1 a pixel of the image has the same coordinates as the window, which the
        // tests that read pixels at component positions depend on.
        auto image = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
        juce::PNGImageFormat png;
        const auto file = imageFolder().getChildFile(name + ".png");
        // juce::FileOutputStream appends to a file that exists, so the image from an earlier run
        // has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        png.writeImageToStream(image, out);
        return image;
    }

    // The look-and-feel is built from the theme, the window uses the look-and-feel, and the
    // checker uses both. Members are destroyed in reverse order, so each goes before what it
    // depends on.
    hw::Theme theme;
    std::unique_ptr<hw::LookAndFeel> look;
    juce::Component window;
    std::unique_ptr<UpdateChecker> checker;
    juce::StringArray opened;
    juce::int64 time = juce::Time::currentTimeMillis();
};

//==============================================================================
struct TextCase
{
    const char* name;
    // The number of an UpdateChecker state, from 0 for hidden to 8 for problem. Reordering the
    // states would shift the meaning of each table here.
    int state;
    // False gives the release no name, and the card then writes "this plug-in" where the name
    // would stand.
    bool named;
    juce::String title, body, primary, secondary;
    // The flag for the bar covers the progress line too, since the two are shown and hidden
    // together.
    bool notes, bar;
};

class CardTexts : public CardTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(CardTexts, AreThoseOfTheState)
{
    const auto& c = GetParam();
    // The title and body of a problem are not fixed by the state, so they are set first. The
    // show() that follows then adds the release and installer.
    if (c.state == UpdateChecker::problem)
        Access::problem(*checker, "Download refused",
                        "The installer's address is not one we trust.");
    Access::show(*checker, c.state, c.named ? namedRelease() : namedRelease(""), someInstaller());

    if (c.state == UpdateChecker::hidden)
    {
        // No card is made for nothing to show.
        EXPECT_EQ(Access::card(*checker), nullptr);
        return;
    }
    EXPECT_TRUE(card().isVisible());
    EXPECT_EQ(shownText("title"), c.title);
    EXPECT_EQ(shownText("body"), c.body);
    EXPECT_EQ(shownText("primary"), c.primary);
    EXPECT_EQ(shownText("secondary"), c.secondary);
    EXPECT_EQ(part<juce::TextEditor>("notes").isVisible(), c.notes);
    EXPECT_EQ(card().findChildWithID("bar")->isVisible(), c.bar);
    EXPECT_EQ(label("progress").isVisible(), c.bar);
    if (c.notes)
    {
        EXPECT_EQ(part<juce::TextEditor>("notes").getText(), "Quieter line stage.");
    }
    render(juce::String("texts-") + c.name);
}

const juce::String name = "QM-L2 Channel EQ";
const juce::String plugin = "this plug-in";

// Here and in openBody the card's wording is repeated in full, so a change of wording there fails
// these tests until both agree.
juce::String closeBody(const juce::String& n)
{
    return "The installer opens next. Save your session and quit your DAW (and any other app "
           "using " +
           n + ") before you click Install -- a plug-in that is in use cannot be replaced.";
}

juce::String openBody(const juce::String& n)
{
    return "Save your work, close your DAW, then follow the installer's steps. " + n +
           " 1.0.2 is ready the next time you open your DAW.";
}

// The rows are built from dots, name, plugin and the two functions above. Objects at this level
// are initialised in the order they appear, so those constants have to stay above the table.
const TextCase textCases[] = {
    {"Hidden", 0, true, "", "", "", "", false, false},
    {"Checking", 1, true, "Checking for updates" + dots,
     "Asking the Qelmora update server for the latest version.", "", "Cancel", false, false},
    {"UpToDate", 2, true, "You're up to date (1.0.1)", "There is no newer version of " + name + ".",
     "OK", "", false, false},
    {"UpToDateUnnamed", 2, false, "You're up to date (1.0.1)",
     "There is no newer version of " + plugin + ".", "OK", "", false, false},
    {"Available", 3, true, "Version 1.0.2 is available",
     "You have 1.0.1. What's new:", "Download and install", "Later", true, false},
    {"Downloading", 4, true, "Downloading " + name + " 1.0.2" + dots,
     "You can keep working while it downloads.", "", "Cancel", false, true},
    {"DownloadingUnnamed", 4, false, "Downloading " + plugin + " 1.0.2" + dots,
     "You can keep working while it downloads.", "", "Cancel", false, true},
    {"Verifying", 5, true, "Checking the download" + dots,
     "Making sure it is exactly the signed release.", "", "", false, true},
    {"ReadyToInstall", 6, true, "Close your DAW to finish", closeBody(name), "Open the installer",
     "Later", false, false},
    {"ReadyToInstallUnnamed", 6, false, "Close your DAW to finish", closeBody(plugin),
     "Open the installer", "Later", false, false},
    {"InstallerOpen", 7, true, "The installer is open", openBody(name), "OK", "", false, false},
    {"InstallerOpenUnnamed", 7, false, "The installer is open", openBody(plugin), "OK", "", false,
     false},
    {"Problem", 8, true, "Download refused", "The installer's address is not one we trust.",
     "Open download page", "Close", false, false},
};

// The row's name becomes part of the test's name, so it has to be unique within the table and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, CardTexts, ::testing::ValuesIn(textCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CardTest, ARelaseWithoutNotesSaysSo)
{
    Access::show(*checker, UpdateChecker::available, namedRelease(name, ""), someInstaller());
    EXPECT_EQ(part<juce::TextEditor>("notes").getText(), "(No release notes.)");
}

//==============================================================================
// Every title and message the card may show, at every editor width: the text is drawn whole,
// laid out as it was measured, within the box it was measured for.
struct WholeTextCase
{
    const char* name;
    int state;
    juce::String title, body; // the problem's, in state 8
};

class CardWholeText : public CardTest, public ::testing::WithParamInterface<WholeTextCase>
{
protected:
    // Empty when the label draws all of its text, in the layout that measured its height;
    // else what is wrong.
    juce::String drawnWhole(juce::Label& shown)
    {
        // Three checks follow, each resting on the one before: the layout has a glyph for each
        // character, it fits the label's height, and the label's own drawing matches it pixel by
        // pixel.
        const auto& font = shown.getFont();
        juce::AttributedString text;
        text.setJustification(shown.getJustificationType());
        text.append(shown.getText(), font, shown.findColour(juce::Label::textColourId));
        juce::TextLayout layout;
        layout.createLayout(text, static_cast<float>(shown.getWidth()));

        // The font's glyph number for a character, or -1 where the font gives none.
        const auto glyphOf = [&font](juce::juce_wchar c)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            font.getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
            return glyphs.isEmpty() ? -1 : glyphs[0];
        };
        // Spaces are left out on both sides of the comparison, since a layout need not keep them
        // where it breaks a line.
        const auto space = glyphOf(' ');
        int inked = 0, last = -1;
        for (const auto& line : layout)
            for (const auto* run : line.runs)
                for (const auto& glyph : run->glyphs)
                    if (glyph.glyphCode != space)
                    {
                        ++inked;
                        last = glyph.glyphCode;
                    }
        const auto letters = shown.getText().removeCharacters(" ");
        // "You're up to date (1.0.1)" needs 21 glyphs, the last of them a closing bracket. The
        // last glyph is compared as well because a text cut short and ended with other marks could
        // still reach the right count.
        if (inked != letters.length() || last != glyphOf(letters.getLastCharacter()))
            return "glyphs missing";
        // Rounded up, because a layout 40.2 pixels high needs a box of 41.
        if (std::ceil(layout.getHeight()) > static_cast<float>(shown.getHeight()))
            return "taller than its box";

        // A label may squeeze or break its text in its own way. Drawing the measured layout into
        // an image of the same size and comparing each pixel shows whether it did.
        const auto drawn = shown.createComponentSnapshot(shown.getLocalBounds(), true, 1.0f);
        juce::Image laidOut(juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
        {
            juce::Graphics g(laidOut);
            layout.draw(g, shown.getLocalBounds().toFloat());
        }
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (drawn.getPixelAt(x, y) != laidOut.getPixelAt(x, y))
                    return "drawn otherwise than laid out";
        return {};
    }
};

TEST_P(CardWholeText, IsDrawnWholeAtEveryWidth)
{
    const auto& c = GetParam();
    // Faults are collected over all widths, so one run reports each width that fails and not just
    // the first.
    juce::StringArray faults;
    // From 300 to 1200 in steps of 10 makes 91 widths, each with a title and a body to check.
    for (int width = 300; width <= 1200; width += 10)
    {
        window.setSize(width, 600);
        if (c.state == UpdateChecker::problem)
            Access::problem(*checker, c.title, c.body);
        Access::show(*checker, c.state, namedRelease(), someInstaller());
        for (const char* id : {"title", "body"})
        {
            auto& shown = label(id);
            ASSERT_TRUE(shown.isVisible()) << id;
            const auto fault = drawnWhole(shown);
            if (fault.isNotEmpty())
                faults.add(juce::String(id) + " at " + juce::String(width) + ": " + fault);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.joinIntoString("\n");
    window.setSize(500, 600);
    render(juce::String("whole-") + c.name);
}

// This and the next two functions build input, not expected text: the table hands their results to
// problem(), so the card is tried with messages of realistic length.
juce::String noAnswer(const juce::String& reason)
{
    return "No answer from the update server (" + reason +
           "). Check your internet connection and try again, or get the latest version from "
           "the download page.";
}

juce::String notVerified(const juce::String& reason)
{
    return "The update information could not be verified (" + reason +
           "), so nothing was downloaded. Please get the latest version from the download page.";
}

juce::String notDownloaded(const juce::String& reason)
{
    return "The update could not be downloaded (" + reason +
           "). Nothing was installed. Try again, or get the installer from the download page.";
}

const juce::String couldNot = "Couldn't check for updates";
const juce::String unfinished = "The download didn't finish";

// States 1 to 7 leave the title and body unset because the card writes its own; the rows in state
// 8 supply them. Rows with file paths are the hard ones: they have long stretches without a space,
// to be fitted into a text width of 224 pixels in the narrowest window.
const WholeTextCase wholeTextCases[] = {
    {"Checking", 1, {}, {}},
    {"UpToDate", 2, {}, {}},
    {"Available", 3, {}, {}},
    {"Downloading", 4, {}, {}},
    {"Verifying", 5, {}, {}},
    {"ReadyToInstall", 6, {}, {}},
    {"InstallerOpen", 7, {}, {}},
    {"NotAVersion", 8, couldNot, "This build's version (1.0.1-beta) is not a version number."},
    {"NoAnswer", 8, couldNot, noAnswer("no answer from the update server (are you online?)")},
    {"Answered", 8, couldNot, noAnswer("the update server answered 404")},
    {"NotHttps", 8, couldNot, noAnswer("the update address is not https")},
    {"TooLarge", 8, couldNot, noAnswer("the reply was too large")},
    {"ReplyCut", 8, couldNot, noAnswer("the reply stopped part way")},
    {"NotAManifest", 8, couldNot, notVerified("not a Qelmora update manifest")},
    {"NotSigned", 8, couldNot, notVerified("the update list is not signed")},
    {"NotBase64", 8, couldNot, notVerified("the update list's payload is not base64")},
    {"Malformed", 8, couldNot, notVerified("the update list's signature is malformed")},
    {"DoesNotVerify", 8, couldNot, notVerified("the update list's signature does not verify")},
    {"Schema", 8, couldNot, notVerified("unknown update list schema")},
    {"NoHosts", 8, couldNot, notVerified("the update list names no download hosts")},
    {"NoProducts", 8, couldNot, notVerified("the update list has no products")},
    {"NoName", 8, couldNot, notVerified("Ombrix: no name or version")},
    {"PageNotHttps", 8, couldNot, notVerified("Ombrix: the page is not https")},
    {"NoPlatforms", 8, couldNot, notVerified("Ombrix: no platforms")},
    {"InstallerNotAllowed", 8, couldNot,
     notVerified("Ombrix win-x64: the installer is not https on an allowed host")},
    {"NoSize", 8, couldNot, notVerified("Ombrix mac-universal: no size")},
    {"NoSha", 8, couldNot, notVerified("Ombrix win-x64: no sha256")},
    {"MinOs", 8, couldNot, notVerified("Ombrix win-x64: min_os is not a version")},
    {"NoInstaller", 8, "Version 1.0.2 is available",
     "There is no installer for Windows in this update yet. Please get it from the download "
     "page."},
    {"OsTooOld", 8, "Version 1.0.2 needs a newer macOS",
     "It needs macOS 13 or later, and this computer has 12.7.1. The version you have keeps "
     "working."},
    {"Refused", 8, "Download refused", "The installer's address is not one we trust."},
    {"CouldNotWrite", 8, unfinished,
     notDownloaded("could not write to /tmp/Qelmora Updates/Ombrix-9f3a61c2d4e5b708")},
    {"Larger", 8, unfinished, notDownloaded("the download is larger than the update list says")},
    {"DiskFull", 8, unfinished, notDownloaded("could not write the download (is the disk full?)")},
    {"PartWay", 8, unfinished,
     notDownloaded("the download stopped part way (1048576 of 12345678 bytes)")},
    {"NotMatched", 8, "The download could not be verified",
     "It did not match the signed update information, so it was deleted and not opened. Try "
     "again, or get the installer from the download page."},
    {"DidNotOpen", 8, "The installer didn't open",
     "Windows would not start the installer. It is saved at "
     "C:\\Users\\someone\\AppData\\Local\\Temp\\Qelmora Updates\\Ombrix-9f3a61c2d4e5b708\\"
     "Ombrix-1.0.2-Setup.exe -- you can open it from there, or get it from the download page."},
};

INSTANTIATE_TEST_SUITE_P(Table, CardWholeText, ::testing::ValuesIn(wholeTextCases),
                         [](const auto& p) { return std::string(p.param.name); });

//==============================================================================
// Notes as long as a manifest may carry, with or without white space, show their start at
// once; what is laid out is bounded, and says that it was cut.
struct LongNotesCase
{
    const char* name;
    const char* spacing; // after each run of the alphabet
    int length;
    // Whether the notes are over the limit and so have to end with the mark below.
    bool cut;
};

class CardLongNotes : public CardTest, public ::testing::WithParamInterface<LongNotesCase>
{
};

const juce::String notesCutMark =
    dots + "\n\n(The rest of the release notes is too long to show here.)";

// Built when a case runs, not when the cases are listed: every test process lists them all.
juce::String lettersWithout(const std::string& spacing, int length)
{
    // With a one-character spacing the pattern is 37 characters long and the longest run without
    // white space is 36, too short for the card to break it up.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789" + spacing;
    std::string text;
    text.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        text += alphabet[static_cast<size_t>(i) % alphabet.size()];
    return juce::String(text);
}

TEST_P(CardLongNotes, ShowTheirStartAndAreBounded)
{
    const auto& c = GetParam();
    const auto notes = lettersWithout(c.spacing, c.length);
    Access::show(*checker, UpdateChecker::available, namedRelease(name, notes), someInstaller());
    const auto shown = part<juce::TextEditor>("notes").getText();

    EXPECT_EQ(shown.endsWith(notesCutMark), c.cut);
    // The mark is not part of the notes, so it is taken off before what was kept is measured and
    // compared.
    const auto kept = c.cut ? shown.dropLastCharacters(notesCutMark.length()) : shown;
    // At most 16 Ki characters of the notes, and no run without white space longer than 128:
    // such a run is broken onto lines of its own, and nothing else changes.
    EXPECT_LE(kept.removeCharacters("\n").length(), 16384);
    // Measures the longest stretch without white space. A line break ends a stretch, so the breaks
    // that the card puts into an overlong run set the count back to 0.
    int run = 0, longest = 0;
    for (auto p = kept.getCharPointer(); !p.isEmpty(); ++p)
    {
        run = juce::CharacterFunctions::isWhitespace(*p) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 128);
    // If the notes have no line breaks of their own, those shown were put in by the card and are
    // removed for the comparison. Otherwise the text is compared as it stands.
    const auto unbroken = notes.containsChar('\n') ? kept : kept.removeCharacters("\n");
    // What is shown has to be a beginning of the notes, unchanged; only white space at its end is
    // disregarded.
    EXPECT_TRUE(notes.startsWith(unbroken.trimEnd()));
    // Guards against cutting too much: notes of 16000 characters must show at least 15999, and
    // those of 16385 at least 16383.
    EXPECT_GE(unbroken.length(), std::min(notes.length(), 16384) - 1);

    // Laid out again at another size, and drawn: the start of the notes is on the card.
    window.setSize(640, 480);
    const auto image = render(juce::String("notes-") + c.name);
    // Six pixels are taken off each side, so that a border is not counted as text.
    const auto box = part<juce::TextEditor>("notes").getBounds().reduced(6);
    // Counts bright pixels as light text on a dark card. Over 200 of them means that the notes
    // were really drawn and not just stored.
    int inked = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            inked += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT(inked, 200);
}

// 16384 and 16385 test the limit from both sides: the first is shown whole, while one character
// more brings the mark.
INSTANTIATE_TEST_SUITE_P(Table, CardLongNotes,
                         ::testing::Values(LongNotesCase{"NoSpaces700k", "", 700000, true},
                                           LongNotesCase{"Spaced700k", " ", 700000, true},
                                           LongNotesCase{"ShortLines", "\n", 16000, false},
                                           LongNotesCase{"Exactly16Ki", " ", 16384, false},
                                           LongNotesCase{"OneMore", " ", 16385, true}),
                         [](const auto& p) { return std::string(p.param.name); });

//==============================================================================
struct WidthCase
{
    // The text is 44 pixels narrower than the card, 22 for each side: 460 gives 416 and 268 gives
    // 224. The narrow card is the editor's width less 32.
    int editorWidth, cardWidth, textWidth;
};

class CardWidth : public CardTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(CardWidth, FollowsTheEditorsWidth)
{
    const auto& c = GetParam();
    window.setSize(c.editorWidth, 500);
    Access::show(*checker, UpdateChecker::available, namedRelease(), someInstaller());

    const auto cardBounds = card().getCardBounds();
    // The component itself covers the whole editor, and the visible card is an area within it.
    // This is why the two kinds of bounds differ.
    EXPECT_EQ(card().getBounds(), window.getLocalBounds());
    EXPECT_EQ(cardBounds.getWidth(), c.cardWidth);
    EXPECT_EQ(cardBounds.getCentreX(), c.editorWidth / 2);
    EXPECT_EQ(label("title").getWidth(), c.textWidth);
    EXPECT_EQ(label("body").getWidth(), c.textWidth);
    EXPECT_EQ(part<juce::TextEditor>("notes").getWidth(), c.textWidth);
    EXPECT_EQ(label("title").getX(), cardBounds.getX() + 22);

    // The buttons sit in the bottom row, the primary one at the inner right edge.
    auto& primary = button("primary");
    auto& secondary = button("secondary");
    EXPECT_EQ(primary.getRight(), cardBounds.getRight() - 22);
    EXPECT_EQ(primary.getBottom(), cardBounds.getBottom() - 22);
    EXPECT_EQ(primary.getHeight(), 34);
    // A gap of 10 pixels separates the buttons, and the second one is placed from the first.
    EXPECT_EQ(secondary.getRight(), primary.getX() - 10);
    // What is left of the row, at most: in a narrow card the second button is squeezed.
    EXPECT_GE(secondary.getX(), cardBounds.getX() + 22);

    const auto image = render("layout-" + juce::String(c.editorWidth));
    // Dimmed editor outside the card, the card's own fill inside it.
    const auto outside = image.getPixelAt(2, 2);
    // Six pixels in is still within the 22-pixel margin, so no text or button can lie under the
    // sampled point.
    const auto inside = image.getPixelAt(cardBounds.getX() + 6, cardBounds.getCentreY());
    EXPECT_LT(outside.getBrightness(), 0.2f);
    EXPECT_EQ(inside.getARGB(),
              look->findColour(juce::ResizableWindow::backgroundColourId).getARGB());
    // Title ink inside the title's box.
    int inked = 0;
    const auto titleBox = label("title").getBounds();
    for (int y = titleBox.getY(); y < titleBox.getBottom(); ++y)
        for (int x = titleBox.getX(); x < titleBox.getRight(); ++x)
            inked += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT(inked, 50);

    // A new editor size reaches the card.
    window.setSize(c.editorWidth + 100, 480);
    // Checked straight after the resize with no messages pumped, so the card has to follow within
    // the setSize call itself.
    EXPECT_EQ(card().getBounds(), window.getLocalBounds());
}

INSTANTIATE_TEST_SUITE_P(Table, CardWidth,
                         ::testing::Values(WidthCase{800, 460, 416}, WidthCase{300, 268, 224}));

TEST_F(CardTest, LongNotesScrollInAtMost140PixelsAndACrampedCardIsCut)
{
    // 200 times 25 characters is 5000, well under the limit at which notes are cut, so here only
    // the height of the box is limited.
    const auto notes = juce::String::repeatedString("A line of release notes. ", 200);
    Access::show(*checker, UpdateChecker::available, namedRelease(name, notes), someInstaller());
    EXPECT_EQ(part<juce::TextEditor>("notes").getHeight(), 140);
    render("notes-long");

    window.setSize(800, 230);
    // The card may take the window's height less 32, here 198 pixels. The notes give way and
    // shrink from 140 to 48.
    EXPECT_EQ(part<juce::TextEditor>("notes").getHeight(), 48);
    EXPECT_EQ(card().getCardBounds().getHeight(), 230 - 32);
    render("notes-cramped");
}

TEST_F(CardTest, OnlyTheSecondaryButtonSitsTenPixelsInFromTheRight)
{
    Access::show(*checker, UpdateChecker::checking);
    auto& secondary = button("secondary");
    // The gap to the primary button is kept even though that button is hidden, so the right edge
    // lies 22 + 10 = 32 pixels inside the card.
    EXPECT_EQ(secondary.getRight(), card().getCardBounds().getRight() - 22 - 10);
    // The width its text needs and 24 more, but not below 96, so that a short word still gives a
    // button of usable size.
    EXPECT_EQ(secondary.getWidth(), std::max(secondary.getBestWidthForHeight(34) + 24, 96));
    EXPECT_FALSE(button("primary").isVisible());
}

TEST_F(CardTest, TheProgressLineAndTheBarFollowTheDownload)
{
    Access::show(*checker, UpdateChecker::downloading, namedRelease(), someInstaller(), 0.0, 0);
    EXPECT_EQ(label("progress").getText(), "0.0 of 12.3 MB");
    auto& bar = part<UpdateChecker::Overlay::Bar>("bar");
    EXPECT_EQ(bar.getText(), "0%");

    // 8222222 of 12345678 bytes is 0.666. It is shown as 8.2 MB and rounded up to 67%.
    Access::show(*checker, UpdateChecker::downloading, namedRelease(), someInstaller(), 0.666,
                 8222222);
    EXPECT_EQ(label("progress").getText(), "8.2 of 12.3 MB");
    EXPECT_EQ(bar.getText(), "67%");
    EXPECT_FALSE(bar.isAnimating());
    const auto image = render("progress-67");
    // The filled part of the bar is drawn in the accent colour, the rest is not.
    const auto barBox = bar.getBounds();
    // At 67% the point one fifth of the way along lies in the filled part, while the one 8 pixels
    // from the right end does not.
    const auto filled =
        image.getPixelAt(barBox.getX() + barBox.getWidth() / 5, barBox.getCentreY());
    const auto empty = image.getPixelAt(barBox.getRight() - 8, barBox.getCentreY());
    // Only the hue is compared, so lighter or darker shading of the accent colour still passes.
    EXPECT_LT(std::abs(filled.getHue() - theme.accent.getHue()), 0.05f);
    EXPECT_NE(filled.getARGB(), empty.getARGB());

    Access::show(*checker, UpdateChecker::verifying, namedRelease(), someInstaller(), 1.0,
                 12345678);
    EXPECT_EQ(label("progress").getText(), "Checking size and checksum" + dots);
    // The download is complete, but how long the check takes is not known, so the bar drops its
    // percentage and shows only that work is going on.
    EXPECT_EQ(bar.getText(), "");
    // The busy bar animates once it has been painted on screen.
    EXPECT_TRUE(fixtures::pumpUntil([&] { return bar.isAnimating(); }, 3000));
    render("progress-busy");

    // This state has no bar, so the switch hides it while its animation is still running.
    Access::show(*checker, UpdateChecker::readyToInstall, namedRelease(), someInstaller());
    // Hidden, it stops on its next tick.
    EXPECT_TRUE(fixtures::pumpUntil([&] { return !bar.isAnimating(); }, 3000));
}

//==============================================================================
struct ActionCase
{
    const char* name;
    int state;
    // The state expected after each way out of the card. A -1 just makes the test pass over that
    // button: the Available and ReadyToInstall cards do have a primary button, but it is not
    // clicked here.
    int afterEscape;
    int afterSecondary; // -1: no such button
    int afterPrimary;   // -1: no such button
};

class CardActions : public CardTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(CardActions, EscapeAndTheButtonsActAsTheStateSays)
{
    const auto& c = GetParam();
    // Puts the card back into the state under test. Each way out may close it, so this runs again
    // before the next one is tried.
    const auto enter = [&]
    {
        if (c.state == UpdateChecker::problem)
            Access::problem(*checker, "Couldn't check for updates", "No answer.");
        Access::show(*checker, c.state, namedRelease(), someInstaller());
    };

    // The primary button takes the focus; without one, the card itself.
    const auto focused = [&]() -> juce::Component&
    {
        // Looked up anew on each call, because which component should have the focus depends on
        // the state being shown.
        auto& primary = button("primary");
        return primary.isVisible() ? static_cast<juce::Component&>(primary) : card();
    };
    EXPECT_TRUE(withDisplayFocus(
        [&]
        {
            // The card takes the focus as it is shown. Showing it belongs to the attempt, so that
            // a focus lost to another window can be won by showing it again.
            enter();
            return focused().hasKeyboardFocus(false);
        }));
    // Other keys stop at the card.
    EXPECT_TRUE(card().keyPressed(juce::KeyPress('z')));

    press(juce::KeyPress::escapeKey, focused());
    // Verifying is the exception in the table: Escape leaves it in state 5 with the card still on
    // screen.
    EXPECT_EQ(checker->getState(), c.afterEscape);
    EXPECT_EQ(card().isVisible(), c.afterEscape != UpdateChecker::hidden);

    if (c.afterSecondary >= 0)
    {
        enter();
        click(button("secondary"));
        EXPECT_EQ(checker->getState(), c.afterSecondary);
        // Where the secondary button is tried, whether it reads Cancel, Later or Close, the table
        // expects state 0 and so a hidden card.
        EXPECT_FALSE(card().isVisible());
    }
    if (c.afterPrimary >= 0)
    {
        enter();
        click(button("primary"));
        EXPECT_EQ(checker->getState(), c.afterPrimary);
    }
    // None of the ways out tried here may leave background work behind.
    EXPECT_FALSE(Access::hasJob(*checker));
}

// Verifying has no button either, so the user cannot leave that state from the card until the
// check has ended.
INSTANTIATE_TEST_SUITE_P(
    Table, CardActions,
    ::testing::Values(ActionCase{"Checking", 1, 0, 0, -1}, ActionCase{"Available", 3, 0, 0, -1},
                      ActionCase{"ReadyToInstall", 6, 0, 0, -1},
                      ActionCase{"UpToDate", 2, 0, -1, 0}, ActionCase{"Downloading", 4, 0, 0, -1},
                      ActionCase{"Verifying", 5, 5, -1, -1},
                      ActionCase{"InstallerOpen", 7, 0, -1, 0}, ActionCase{"Problem", 8, 0, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CardTest, EscapeClosesTheCardWhileTheNotesHaveTheFocus)
{
    // The notes are a text editor, which handles keys itself. Escape therefore takes another path
    // here than from a button or from the card.
    Access::show(*checker, UpdateChecker::available, namedRelease(), someInstaller());
    auto& notes = part<juce::TextEditor>("notes");
    // A click into the notes gives them the focus.
    EXPECT_TRUE(withDisplayFocus(
        [&]
        {
            // Moves the focus off the notes first, so that it is this click that gives it to them
            // and not an earlier attempt.
            card().grabKeyboardFocus();
            // No messages are pumped, so the focus is read before another window has a chance to
            // take it.
            click(notes, false);
            return notes.hasKeyboardFocus(false);
        }));
    press(juce::KeyPress::escapeKey, notes);
    EXPECT_EQ(checker->getState(), UpdateChecker::hidden);
}

TEST_F(CardTest, TheProblemsPrimaryButtonOpensTheReleasePageOrTheHomePage)
{
    Access::problem(*checker, "Couldn't check for updates", "No answer.");
    Access::show(*checker, UpdateChecker::problem, namedRelease(), someInstaller());
    click(button("primary"));
    // The first click closed the card, so the problem has to be raised again before the second
    // one.
    Access::problem(*checker, "Couldn't check for updates", "No answer.");
    auto pageless = namedRelease();
    // The same page without https: the card does not open it and falls back to the home page,
    // which is expected second in the list.
    pageless.page = "http://qelmora.test/l2";
    Access::show(*checker, UpdateChecker::problem, pageless, someInstaller());
    click(button("primary"));
    EXPECT_EQ(opened, juce::StringArray("https://qelmora.test/l2", build::homePage));
}

TEST_F(CardTest, TheCardTakesTheClicksMeantForTheEditor)
{
    juce::TextButton beneath;
    int clicks = 0;
    beneath.onClick = [&] { ++clicks; };
    // In a window 800 wide the card spans x from 170 to 630, so this button lies outside it, under
    // the dimmed area. That area has to catch clicks too.
    beneath.setBounds(10, 10, 100, 30);
    window.addAndMakeVisible(beneath);
    // The card is first made here, after the button was added to the window, and so lies above it.
    Access::show(*checker, UpdateChecker::upToDate, namedRelease(), someInstaller());
    click(beneath);
    EXPECT_EQ(clicks, 0);
    // With the card hidden, the same click at the same place reaches the button. This shows that
    // the count of 0 was the card's doing and not a click that missed.
    press(juce::KeyPress::escapeKey, button("primary"));
    click(beneath);
    EXPECT_EQ(clicks, 1);
    window.removeChildComponent(&beneath);
}

} // namespace
} // namespace qelmora::update
#endif
