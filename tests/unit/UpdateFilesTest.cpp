/*
 * Checks what happens to an installer on the local disk: hashing it, matching it against its
 * listed size and checksum, keeping it in a private per-download folder, clearing old folders,
 * naming it and starting it. FilesTest gives a test a scratch root that goes away afterwards, and
 * the launch fixtures derive from it to add a program that writes its arguments to a record file.
 * A launch test therefore prepares the program first, launches second and reads the record last.
 * ScopedEnv redirects HOME, XDG_CACHE_HOME and PATH, which the whole process shares, for the
 * length of one scope. Platform blocks select the launch and privacy rules that apply to the
 * system under test.
 */
#include "client/update/UpdateTransfer.h"

#include "tests/support/UpdateTestInstaller.h"
#include "tests/support/UpdateTestSupport.h"
#include "update/UpdateBuildSettings.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <sodium.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <thread>
#include <optional>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qelmora::update
{
namespace
{

// Expected hash of an empty file. It doubles as a well-formed checksum that does not belong to the
// text "abc".
const char* const emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const char* const abcHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

#ifndef _WIN32
// Uses lstat so that a symbolic link reports on itself and not on its target. A failed call gives
// -1, which no masked mode can equal, so a missing file never passes a comparison with 0700.
int modeOf(const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0
               ? static_cast<int>(info.st_mode & 0777)
               : -1;
}
#endif

// On POSIX systems only the owner may enter a download folder; on Windows the folders live in
// the user's own temporary folder, which the system already keeps private.
void expectPrivate(const juce::File& folder)
{
#ifdef _WIN32
    EXPECT_TRUE(folder.isDirectory()) << folder.getFullPathName();
#else
    EXPECT_EQ(modeOf(folder), 0700) << folder.getFullPathName();
#endif
}

// Arguments run target first, link second, as symlink takes them. The Windows branch also looks at
// the result, so true means that a link is really there.
bool makeLink(const juce::File& target, const juce::File& link)
{
#ifdef _WIN32
    return target.createSymbolicLink(link, false) && link.isSymbolicLink();
#else
    return ::symlink(target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
#endif
}

// Windows lets only some accounts make links (and Wine may not make them at all): there the
// cases that need one run where one could be made. Elsewhere a link is always possible.
bool linkMade(bool made)
{
#ifdef _WIN32
    if (!made)
        std::cout << "[ note ] no symbolic link could be made here; its cases are left out\n";
#else
    // EXPECT and not ASSERT, because ASSERT macros return without a value and can only be used in
    // functions returning void.
    EXPECT_TRUE(made);
#endif
    return made;
}

#if !JUCE_WINDOWS
// Sets (or, with nullptr, clears) an environment variable for one scope.
class ScopedEnv
{
public:
    // Keeps the name as a pointer, so the text must outlive the object; the callers pass literals.
    // The value may be a temporary, since setenv copies it.
    ScopedEnv(const char* nameIn, const char* value) : name(nameIn)
    {
        // The old value is copied before the variable changes, as a later setenv or unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            previous = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    // Puts back the old value, or removes the variable if there was none. Nested objects for one
    // name end in reverse order, so the outermost restores the starting state.
    ~ScopedEnv()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    // No value means that the variable was not set at all, which differs from being set to empty
    // text.
    std::optional<std::string> previous;
};
#endif

// Base of the tests that touch the disk. gtest builds a new object for each test, so tests never
// see one another's files.
class FilesTest : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name; createDirectory then makes the folder that the
    // tests fill.
    FilesTest() : root(juce::File::createTempFile("update-files")) { root.createDirectory(); }
    ~FilesTest() override { root.deleteRecursively(); }

    // Constructed before the members of derived fixtures, which use it in their default
    // initialisers.
    juce::File root;
};

//==============================================================================
TEST_F(FilesTest, HashesFilesOfEverySize)
{
    const auto empty = root.getChildFile("empty");
    empty.create();
    EXPECT_EQ(sha256Of(empty), emptyHash);

    const auto abc = root.getChildFile("abc");
    abc.replaceWithText("abc");
    EXPECT_EQ(sha256Of(abc), abcHash);

    // Several read chunks, the last one partial.
    const auto large = root.getChildFile("large");
    // The odd length means that reading in chunks of an even size greater than one must end with a
    // partial chunk.
    juce::MemoryBlock bytes(200001);
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats: i = 37 gives
    // 259, stored as 3.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    large.replaceWithData(bytes.getData(), bytes.getSize());
    // JUCE's own hash serves as an independent reference, so no constant is needed for the large
    // file.
    EXPECT_EQ(sha256Of(large), juce::SHA256(large).toHexString());
}

// Failure is empty text and so cannot be confused with an empty file, whose hash is the 64 digits
// of emptyHash.
TEST_F(FilesTest, AFileThatCannotBeHashedGivesEmptyText)
{
    const auto abc = root.getChildFile("abc");
    abc.replaceWithText("abc");
    const auto link = root.getChildFile("link");
    const bool linked = linkMade(makeLink(abc, link));

    EXPECT_EQ(sha256Of(root.getChildFile("missing")), "");
    EXPECT_EQ(sha256Of(root), "");
    if (linked)
    {
        // The link leads to a readable file, so the refusal has to come from its being a link.
        EXPECT_EQ(sha256Of(link), "");
    }

    // The flag is set before the call, so even three bytes must give no hash: a cancelled read may
    // not return a digest of what it got so far.
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(sha256Of(abc, &cancelled), "");
}

#ifndef _WIN32
// Opening a named pipe for reading waits for a writer; a hash of one must not wait at all.
TEST_F(FilesTest, ANamedPipeIsRefusedWithoutWaiting)
{
    const auto pipe = root.getChildFile("pipe");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    Installer installer;
    installer.size = 3;
    installer.sha256 = abcHash;

    // Runs on another thread so that an open which blocks can be timed from here.
    auto hashed =
        std::async(std::launch::async, [&]
                   { return std::make_pair(sha256Of(pipe), downloadMatches(pipe, installer)); });
    // Stored before the loop below unblocks anything; afterwards the future is ready either way
    // and could no longer tell prompt from stuck.
    const bool prompt = hashed.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Release each blocked open, so that the failure is reported instead of hanging.
    while (hashed.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    {
        // Opening for writing releases a reader blocked in open, and closing again gives it end of
        // file. The loop is needed because the two calls in the task could block one after the
        // other.
        const int writer = ::open(pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        // Without a waiting reader, a non-blocking open for writing fails at once; the next round
        // tries again.
        if (writer >= 0)
            ::close(writer);
    }
    const auto [hash, matches] = hashed.get();
    EXPECT_TRUE(prompt);
    EXPECT_EQ(hash, "");
    EXPECT_FALSE(matches);
}
#else
// A device is not a file: its name opens, but nothing is read from it.
TEST_F(FilesTest, ADeviceIsRefused)
{
    // Size 0 with the hash of nothing is what a device that reads as empty would satisfy. A match
    // can then be refused only because of what the name refers to.
    Installer installer;
    installer.size = 0;
    installer.sha256 = emptyHash;
    for (const char* device : {"\\\\.\\NUL", "\\\\.\\CON"})
    {
        const juce::File file(device);
        EXPECT_EQ(sha256Of(file), "") << device;
        EXPECT_FALSE(downloadMatches(file, installer)) << device;
    }
}
#endif

// Starts from an installer entry that matches and changes one field per copy, so each refusal can
// be put down to that field.
TEST_F(FilesTest, ADownloadMatchesOnlyWithItsSizeAndChecksum)
{
    const auto abc = root.getChildFile("abc");
    abc.replaceWithText("abc");

    Installer installer;
    installer.size = 3;
    installer.sha256 = abcHash;
    EXPECT_TRUE(downloadMatches(abc, installer));

    auto wrongSize = installer;
    wrongSize.size = 4;
    EXPECT_FALSE(downloadMatches(abc, wrongSize));

    auto wrongHash = installer;
    wrongHash.sha256 = emptyHash;
    EXPECT_FALSE(downloadMatches(abc, wrongHash));

    // Size and checksum would match through the link, yet a link is not accepted as the download.
    const auto link = root.getChildFile("link");
    if (linkMade(makeLink(abc, link)))
    {
        EXPECT_FALSE(downloadMatches(link, installer));
    }
}

//==============================================================================
TEST_F(FilesTest, TheDownloadAreaIsPrivateToThisUser)
{
    const auto area = root.getChildFile("Qelmora Updates");
    ASSERT_TRUE(core_detail::prepareDownloadArea(area));
    expectPrivate(area);
    // A second call on an existing area must succeed too, since the area is shared by successive
    // downloads.
    ASSERT_TRUE(core_detail::prepareDownloadArea(area));

#ifndef _WIN32
    // An area that others may enter, here 0755, is tightened to 0700 and not refused.
    ASSERT_EQ(::chmod(area.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_TRUE(core_detail::prepareDownloadArea(area));
    EXPECT_EQ(modeOf(area), 0700);
#endif

    // A link to a real folder is refused as the area, although following it would find a
    // directory.
    const auto elsewhere = root.getChildFile("elsewhere");
    elsewhere.createDirectory();
    const auto linked = root.getChildFile("linked area");
    if (linkMade(makeLink(elsewhere, linked)))
    {
        EXPECT_FALSE(core_detail::prepareDownloadArea(linked));
    }

    const auto plainFile = root.getChildFile("file area");
    plainFile.create();
    EXPECT_FALSE(core_detail::prepareDownloadArea(plainFile));
}

TEST_F(FilesTest, EachDownloadGetsAFreshPrivateFolder)
{
    // The area is not created beforehand, so making a download folder has to create it as well.
    const auto area = root.getChildFile("Qelmora Updates");
    const auto first = core_detail::makeDownloadFolderIn(area, "qm-l2eq");
    const auto second = core_detail::makeDownloadFolderIn(area, "qm-l2eq");

    ASSERT_TRUE(first.isDirectory());
    ASSERT_TRUE(second.isDirectory());
    // Two calls with the same product must not share a folder, or one download could overwrite the
    // other.
    EXPECT_NE(first, second);
    for (const auto& folder : {first, second})
    {
        EXPECT_EQ(folder.getParentDirectory(), area);
        EXPECT_TRUE(core_detail::isDownloadFolderName(folder.getFileName(), "qm-l2eq"))
            << folder.getFileName();
        expectPrivate(folder);
    }

    // These ids would give an empty prefix, climb out of the area, nest a folder, hide it or put a
    // space in its name. An empty juce::File is the sign of failure.
    for (const char* unsafe : {"", "../up", "a/b", ".hidden", "a b"})
        EXPECT_EQ(core_detail::makeDownloadFolderIn(area, unsafe), juce::File()) << unsafe;
}

// The pattern is the product id, a hyphen and exactly 16 lower case hex digits. Removal of old
// downloads relies on it, so a loose match could delete a folder that belongs to something else.
TEST(DownloadFolderName, MatchesOnlyThisProductsExactPattern)
{
    const juce::String hex = "0123456789abcdef";
    EXPECT_TRUE(core_detail::isDownloadFolderName("qm-l2eq-" + hex, "qm-l2eq"));
    // One digit fewer, 15, is refused here, and one more, 17, just below.
    EXPECT_FALSE(
        core_detail::isDownloadFolderName("qm-l2eq-" + hex.dropLastCharacters(1), "qm-l2eq"));
    EXPECT_FALSE(core_detail::isDownloadFolderName("qm-l2eq-" + hex + "0", "qm-l2eq"));
    EXPECT_FALSE(core_detail::isDownloadFolderName("qm-l2eq-" + hex.toUpperCase(), "qm-l2eq"));
    // A product called "qm-l2eq-x" would have folders that begin with this product's prefix; they
    // must not count as this product's.
    EXPECT_FALSE(core_detail::isDownloadFolderName("qm-l2eq-x-" + hex, "qm-l2eq"));
    EXPECT_FALSE(core_detail::isDownloadFolderName("other-" + hex, "qm-l2eq"));
    EXPECT_FALSE(core_detail::isDownloadFolderName("qm-l2eq" + hex, "qm-l2eq"));
    // An empty id matches nothing, even where the rest of the name has the right form.
    EXPECT_FALSE(core_detail::isDownloadFolderName("-" + hex, ""));
}

TEST_F(FilesTest, OldDownloadsGoWithoutFollowingLinks)
{
    const auto area = root.getChildFile("Qelmora Updates");
    ASSERT_TRUE(core_detail::prepareDownloadArea(area));
    const juce::String hex = "0123456789abcdef";

    // Outside the area: must survive whatever links point at it.
    const auto outside = root.getChildFile("outside");
    outside.createDirectory();
    const auto precious = outside.getChildFile("precious.txt");
    precious.replaceWithText("keep");

    // Creating the file also creates its parent, so the old download is a folder with something in
    // it.
    const auto plain = area.getChildFile("qm-l2eq-" + hex);
    plain.getChildFile("qm-l2eq-1.0.2.tar.gz").create();
    // The link's own name fits the pattern, so the link has to go while the folder behind it
    // stays.
    const auto linkToOutside = area.getChildFile("qm-l2eq-fedcba9876543210");
    // The cases below are all about links, so the whole test is skipped if none can be made.
    if (!linkMade(makeLink(outside, linkToOutside)))
        GTEST_SKIP() << "no symbolic link could be made here";
    // Here the link sits inside a matching folder: a recursive delete must remove it as an entry
    // and not descend through it.
    const auto holdsLink = area.getChildFile("qm-l2eq-00000000000000aa");
    holdsLink.createDirectory();
    ASSERT_TRUE(makeLink(outside, holdsLink.getChildFile("inner")));

    // Near misses: another product's prefix, capitals, too few characters and a 17th digit.
    const juce::StringArray kept{"other-" + hex, "qm-l2eq-" + hex.toUpperCase(), "qm-l2eq-x",
                                 "qm-l2eq-" + hex + "0"};
    for (const auto& name : kept)
        area.getChildFile(name).createDirectory();
    // The name fits but it is a plain file; only folders and links are cleared away.
    const auto fileWithTheName = area.getChildFile("qm-l2eq-00000000000000bb");
    fileWithTheName.create();

    core_detail::removeOldDownloadsIn(area, "qm-l2eq");

    EXPECT_FALSE(plain.exists());
    // Asks about the link itself, because exists() follows links and would also say false for a
    // link whose target had gone.
    EXPECT_FALSE(linkToOutside.isSymbolicLink());
    EXPECT_FALSE(holdsLink.exists());
    EXPECT_EQ(precious.loadFileAsString(), "keep");
    for (const auto& name : kept)
        EXPECT_TRUE(area.getChildFile(name).isDirectory()) << name;
    EXPECT_TRUE(fileWithTheName.existsAsFile());
}

#if !JUCE_WINDOWS
// HOME points into the scratch root as well, so no step can reach the real user's cache.
TEST_F(FilesTest, TheAreaLivesInTheUsersCacheFolder)
{
    const auto cache = root.getChildFile("cache");
    const auto home = root.getChildFile("home");
    home.createDirectory();
    const ScopedEnv homeEnv("HOME", home.getFullPathName().toRawUTF8());

    {
        // The braces end this setting before the relative one is tried further down.
        const ScopedEnv cacheEnv("XDG_CACHE_HOME", cache.getFullPathName().toRawUTF8());
        const auto area = downloadArea();
        EXPECT_EQ(area, cache.getChildFile("Qelmora Updates"));
        // Asking for the area also creates it, already private.
        EXPECT_EQ(modeOf(area), 0700);

        const auto folder = makeDownloadFolder("qm-l2eq");
        EXPECT_EQ(folder.getParentDirectory(), area);
        removeOldDownloads("qm-l2eq");
        EXPECT_FALSE(folder.exists());
    }

    // A relative setting is not a place; the default under the home folder is.
    const ScopedEnv relative("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(downloadArea(), home.getChildFile(".cache/Qelmora Updates"));
}
#else
TEST(DownloadArea, LivesInTheUsersTemporaryFolder)
{
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    ASSERT_TRUE(temp.isDirectory());
    const auto area = downloadArea();
    EXPECT_EQ(area, temp.getChildFile("Qelmora Updates"));
    // Asking for the area also creates it, so there is no separate step to prepare it.
    EXPECT_TRUE(area.isDirectory());

    const auto folder = makeDownloadFolder("qm-l2eq");
    ASSERT_TRUE(folder.isDirectory());
    EXPECT_EQ(folder.getParentDirectory(), area);
    EXPECT_TRUE(core_detail::isDownloadFolderName(folder.getFileName(), "qm-l2eq"));
    // A download still held open keeps its folder; a let-go one goes.
    {
        const DownloadClaim claim(folder);
        ASSERT_TRUE(claim.isHeld());
        // A second claim on the same folder fails while the first is held, which is how removal
        // can tell that a download is still in use.
        EXPECT_FALSE(DownloadClaim(folder).isHeld());
        removeOldDownloads("qm-l2eq");
        EXPECT_TRUE(folder.isDirectory());
    }
    // The claim ended with the scope above, so the same call now removes the folder.
    removeOldDownloads("qm-l2eq");
    EXPECT_FALSE(folder.exists());
}
#endif

//==============================================================================
struct FileNameCase
{
    const char* platform;
    const char* version;
    // The whole expected file name, suffix included.
    const char* name;
};

class InstallerFileName : public ::testing::TestWithParam<FileNameCase>
{
};

TEST_P(InstallerFileName, EndsInThePlatformsSuffix)
{
    const auto& c = GetParam();
    // The parsed version is dereferenced unchecked, so the table may hold only versions that
    // parse.
    EXPECT_EQ(installerFileName("qm-l2eq", *Version::parse(c.version), c.platform), c.name);
}

// The last row shows that the name comes from the parsed version and not from its text: "V01.2"
// loses the letter and the leading zero and becomes "1.2".
INSTANTIATE_TEST_SUITE_P(
    Table, InstallerFileName,
    ::testing::Values(FileNameCase{"mac-universal", "1.0.2", "qm-l2eq-1.0.2.pkg"},
                      FileNameCase{"win-x64", "1.0.2", "qm-l2eq-1.0.2-Setup.exe"},
                      FileNameCase{"linux-x64", "1.0.2", "qm-l2eq-1.0.2.tar.gz"},
                      FileNameCase{"mac-universal", "V01.2", "qm-l2eq-1.2.pkg"}));

//==============================================================================
#ifndef _WIN32
TEST(StartProgram, CountsOnlyAStartThatWorked)
{
    EXPECT_TRUE(core_detail::startProgram({"/bin/true"}, 5000));
    // The program does start here; its exit code other than 0 makes the start count as failed.
    EXPECT_FALSE(core_detail::startProgram({"/bin/false"}, 5000));
    EXPECT_FALSE(core_detail::startProgram({"/no/such/program"}, 5000));
    // A bare name is refused even if PATH could resolve it, so what runs never depends on the
    // environment.
    EXPECT_FALSE(core_detail::startProgram({"true"}, 5000));
    EXPECT_FALSE(core_detail::startProgram(juce::StringArray(), 5000));
    // Still running when the wait ends: it started.
    EXPECT_TRUE(core_detail::startProgram({"/bin/sleep", "1"}, 50));
}

#else
// Members are built in the order they are declared, and marker and installer each use the one
// before them that they name. Reordering them would hand over an unbuilt object.
class WindowsLaunchTest : public FilesTest
{
protected:
    juce::File record{root.getChildFile("record")};
    fixtures::ScopedInstallerMarker marker{record};
    // Characters that a command line or a shell would read must reach the program untouched.
    juce::File folder{root.getChildFile("dl 'a' & b %PATH% ^; x")};
    juce::File installer{folder.getChildFile("qm-l2eq-1.0.2-Setup.exe")};

    // A separate step and not part of construction, so that a test can first choose another
    // folder.
    bool placeInstaller()
    {
        return folder.createDirectory().wasOk() &&
               fixtures::testInstallerProgram().copyFileTo(installer);
    }

    // Polls up to 500 times for 10 ms, about 5 seconds. The extra 50 ms give the program time to
    // finish writing after the file appears.
    juce::String recorded()
    {
        // The system starts the installer and does not wait for it.
        for (int i = 0; i < 500 && !record.existsAsFile(); ++i)
            juce::Thread::sleep(10);
        juce::Thread::sleep(50);
        return record.loadFileAsString();
    }
};

TEST_F(WindowsLaunchTest, StartProgramPassesEachArgumentWhole)
{
    ASSERT_TRUE(placeInstaller());
    const auto path = installer.getFullPathName();
    EXPECT_TRUE(core_detail::startProgram({path, "0", "two words", "\"quoted\"", "a\\"}, 5000));
    // One line for each argument makes a wrong split visible: "two words" cut at the space would
    // fill two lines. No polling is needed, as startProgram waits for the program to end.
    EXPECT_EQ(record.loadFileAsString(), "started " + path + "\n0\ntwo words\n\"quoted\"\na\\\n");

    EXPECT_FALSE(core_detail::startProgram({path, "3"}, 5000));
    EXPECT_FALSE(
        core_detail::startProgram({folder.getChildFile("missing.exe").getFullPathName()}, 5000));
    EXPECT_FALSE(core_detail::startProgram({"qm-l2eq-1.0.2-Setup.exe"}, 5000));
    EXPECT_FALSE(core_detail::startProgram(juce::StringArray(), 5000));
}

// Uses a folder name without the fixture's special characters. If this passes and the fixture's
// tests fail, the folder name is the likely cause.
TEST(WindowsLaunch, StartsAnInstallerInAPlainFolder)
{
    const auto folder = juce::File::createTempFile("update-launch");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto record = folder.getChildFile("record");
    const fixtures::ScopedInstallerMarker marker(record);
    const auto installer = folder.getChildFile("qm-l2eq-1.0.2-Setup.exe");
    ASSERT_TRUE(fixtures::testInstallerProgram().copyFileTo(installer));
    EXPECT_EQ(launchInstaller(installer), "");
    for (int i = 0; i < 500 && !record.existsAsFile(); ++i)
        juce::Thread::sleep(10);
    juce::Thread::sleep(50);
    EXPECT_EQ(record.loadFileAsString(), "started " + installer.getFullPathName() + "\n");
    folder.deleteRecursively();
}

TEST_F(WindowsLaunchTest, StartsTheInstallerWithNoArguments)
{
    // Both paths change before the program is copied. The record stays directly under root, so the
    // marker remains valid.
    folder = root.getChildFile("dl 'a' b; x");
    installer = folder.getChildFile(installer.getFileName());
    ASSERT_TRUE(placeInstaller());
    EXPECT_EQ(launchInstaller(installer), "");
    EXPECT_EQ(recorded(), "started " + installer.getFullPathName() + "\n");
}

TEST_F(WindowsLaunchTest, AMissingInstallerIsReportedAsFailed)
{
    folder.createDirectory();
    EXPECT_EQ(launchInstaller(folder.getChildFile("qm-l2eq-1.0.2-Setup.exe")),
              "Windows would not start the installer");
    EXPECT_EQ(launchInstaller(folder), "Windows would not start the installer");
    // No record means that nothing was started by either call.
    EXPECT_FALSE(record.exists());
}
#endif

#if JUCE_LINUX
// The launch looks for xdg-open along PATH, so a test that sets PATH to bin alone reaches the
// recording script and never the real desktop.
class LaunchTest : public FilesTest
{
protected:
    // A stand-in for the desktop's opener that records its arguments, one a line.
    void installOpener(int exitCode)
    {
        bin.createDirectory();
        const auto opener = bin.getChildFile("xdg-open");
        // Written without a byte order mark and with plain line feeds, since either would break
        // the #! line. The record path stands in single quotes, so it must not contain one; it
        // lies in root, outside the oddly named folder.
        opener.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.getFullPathName() +
                                   "'\nexit " + juce::String(exitCode) + "\n",
                               false, false, "\n");
        // A newly written file is not executable, and the opener must be.
        ASSERT_EQ(::chmod(opener.getFullPathName().toRawUTF8(), 0700), 0);
    }

    juce::File bin{root.getChildFile("bin")};
    juce::File record{root.getChildFile("record")};
    // Shell-looking characters in the folder's name must reach the opener untouched.
    juce::File folder{root.getChildFile("dl 'a' \"b\" $HOME; x")};
    juce::File installer{folder.getChildFile("qm-l2eq-1.0.2.tar.gz")};
};

TEST_F(LaunchTest, OpensTheFolderOfTheInstaller)
{
    installOpener(0);
    folder.createDirectory();
    installer.create();
    const ScopedEnv path("PATH", bin.getFullPathName().toRawUTF8());

    EXPECT_EQ(launchInstaller(installer), "");
    // The record names the folder and not the archive. It can be read at once because the launch
    // waits for the opener, whose exit code it also reports.
    EXPECT_EQ(record.loadFileAsString(), folder.getFullPathName() + "\n");
}

// The page comes from the manifest: whatever it holds reaches the opener as one argument and
// is never read by a shell.
TEST_F(LaunchTest, APageReachesTheOpenerAsOneArgument)
{
    installOpener(0);
    const ScopedEnv path("PATH", bin.getFullPathName().toRawUTF8());
    const auto planted = root.getChildFile("planted");
    // If a shell ever read this text, the touch command in it would create the planted file.
    const auto page = "https://qelmora.test/$(touch " + planted.getFullPathName() + ")`id`\"x";
    std::unique_ptr<juce::ChildProcess> opener;
    ASSERT_TRUE(openInBrowser(page, opener));
    // The caller receives the running process and owns it. The call does not wait, so the test
    // does before it reads the record.
    ASSERT_NE(opener, nullptr);
    EXPECT_TRUE(opener->waitForProcessToFinish(5000));
    EXPECT_EQ(record.loadFileAsString(), page + "\n");
    EXPECT_FALSE(planted.exists());

    // That folder is never created, so no opener can be found on this PATH.
    const ScopedEnv nothing("PATH", root.getChildFile("empty").getFullPathName().toRawUTF8());
    EXPECT_FALSE(openInBrowser("https://qelmora.test/", opener));
}

TEST_F(LaunchTest, AFailedLaunchIsReportedAsFailed)
{
    folder.createDirectory();
    installer.create();
    const auto reason = "Linux would not open the installer's folder";
    {
        // The bin folder does not exist yet, so this is the case of a desktop without an opener.
        const ScopedEnv path("PATH", bin.getFullPathName().toRawUTF8());
        EXPECT_EQ(launchInstaller(installer), reason);
    }

    // Now the opener runs but exits with 3, which has to give the same reason.
    installOpener(3);
    const ScopedEnv path("PATH", bin.getFullPathName().toRawUTF8());
    EXPECT_EQ(launchInstaller(installer), reason);
    EXPECT_EQ(launchInstaller(folder.getChildFile("missing.tar.gz")), reason);
}
#endif

//==============================================================================
TEST(BuildSettings, AreUsable)
{
    // sodium_init returns 0 the first time and 1 if it already ran; only a negative value is a
    // failure.
    ASSERT_GE(sodium_init(), 0);
    // A mistyped key would most likely not be a valid curve point, and no signature could ever
    // verify against it.
    EXPECT_EQ(crypto_core_ed25519_is_valid_point(build::manifestPublicKey.data()), 1);
    EXPECT_TRUE(urlAllowedForManifest(build::manifestAddress));
#if JUCE_LINUX
    EXPECT_STREQ(build::platformKey, "linux-x64");
#elif JUCE_WINDOWS
    EXPECT_STREQ(build::platformKey, "win-x64");
#endif
}

} // namespace
} // namespace qelmora::update
