// The update checker end to end: a real checker, with its card over a host component, against
// a small HTTP server on the loopback address that serves a manifest signed here with a test
// key and an "installer" whose start the test observes: a shell script on POSIX systems, a small
// program of the tests' own on Windows.

#include "client/update/UpdateCard.h"
#include "client/update/UpdateChecker.h"
#include "client/update/UpdateTransfer.h"

#include "tests/support/UpdateCheckerTestAccess.h"
#include "tests/support/UpdateTestInstaller.h"
#include "tests/support/UpdateTestServer.h"
#include "tests/support/UpdateTestSupport.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <cstdlib>

namespace qelmora::update
{
namespace
{

using namespace fixtures;
using Access = UpdateCheckerTestAccess;

// Upper limit in milliseconds for a state change, used by reaches() and by the HTTPS test. A
// pumpUntil call without it runs on that helper's default.
constexpr int waitMs = 15000;

// The key pair whose public half config() gives to the checker, so a manifest signed with it
// passes the signature check. It is made on the first call and shared by all tests.
const KeyPair& signer()
{
    static const auto pair = keyPairFromSeed(21);
    return pair;
}

// A second pair the checker is not told about. A manifest signed with it is well formed in every
// other way, so only the key can make the check fail.
const KeyPair& stranger()
{
    static const auto pair = keyPairFromSeed(22);
    return pair;
}

// The whole file: the Windows "installer" is a program, with zero bytes in it.
std::string fileBytes(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    // The length is passed along with the pointer; from the pointer alone the string would end at
    // the first zero byte.
    return std::string(static_cast<const char*>(data.getData()), data.getSize());
}

// The digest in the form the manifest's sha256 field takes: 64 hex digits.
std::string hexSha256(const std::string& bytes)
{
    return juce::SHA256(bytes.data(), bytes.size()).toHexString().toStdString();
}

// The usual order in a test is serve(), serveInstaller(), makeChecker(), checkUntilAvailable(),
// then click() for each step the user takes. The members are public because the arrange functions
// of the case table work on the fixture from outside the class.
class CheckerTest : public ::testing::Test
{
public:
    CheckerTest() : root(juce::File::createTempFile("update-checker"))
    {
        // createTempFile only picks an unused name, so the directory has to be made here. The
        // download area below it is left uncreated on purpose of the tests that expect it to stay
        // absent after a refusal.
        root.createDirectory();
        host.setSize(800, 600);
#ifdef _WIN32
        juce::MemoryBlock program;
        testInstallerProgram().loadFileAsData(program);
        script.assign(static_cast<const char*>(program.getData()), program.getSize());
        EXPECT_FALSE(script.empty()) << "no " << testInstallerProgram().getFullPathName();
#else
        // The script writes its own path ($0) into the marker, so a test can tell which file ran
        // and not just that something did. The single quotes keep a marker path with spaces in one
        // piece.
        script =
            "#!/bin/sh\necho \"started $0\" > '" + marker.getFullPathName().toStdString() + "'\n";
#endif
    }

    ~CheckerTest() override
    {
        // The checkers go first: they hold a reference to host, and their configuration calls back
        // into this fixture. Only then are the server and the files they use taken away.
        checkers.clear();
        server.stop();
        root.deleteRecursively();
    }

    // Builds a fresh configuration that points at the loopback server. The platform is fixed to
    // linux-x64 on whatever system the tests run, so the expected texts say "Linux" and the
    // installer ends in .tar.gz everywhere.
    UpdateChecker::Config config()
    {
        UpdateChecker::Config c;
        c.manifestAddress = server.url("/updates/manifest.json");
        c.publicKey = signer().publicKey;
        c.platform = "linux-x64";
        c.homePage = "https://qelmora.test/";
        // A default AddressPolicy turns the server's plain HTTP address down, as
        // ARefusedManifestAddressIsNeverContacted shows, so the other tests need this one.
        c.policy = AddressPolicyForTests::allowingLocal();
        c.downloadArea = area;
        // Reads the member at the time of the call, so a test may set os after the configuration
        // has been made.
        c.osVersion = [this] { return os; };
        // Stands in for the system's launcher. An empty string means the start succeeded; other
        // text is the reason the card shows. It runs on the checker's worker, so launchDelayMs and
        // launchRefusal, which are plain members, must be set before the click that starts the
        // installer.
        c.launch = [this](const juce::File& file) -> juce::String
        {
            // Counted before the delay and the refusal, so a test can see that a start has begun
            // while it is still sleeping, and a refused start counts too.
            ++launches;
            if (launchDelayMs > 0)
            {
                juce::Thread::sleep(launchDelayMs);
                launchEnded = true;
            }
            if (launchRefusal.isNotEmpty())
                return launchRefusal;
                // The downloaded installer is the test's script: starting it is what is observed.
#ifdef _WIN32
            const juce::StringArray arguments{file.getFullPathName()};
#else
            // The shell gets the file as an argument, so the download needs no execute permission
            // to run.
            const juce::StringArray arguments{"/bin/sh", file.getFullPathName()};
#endif
            return core_detail::startProgram(arguments, 5000)
                       ? juce::String()
                       : juce::String("the script did not run");
        };
        // Does nothing, so no test opens a browser.
        c.openPage = [](const juce::URL&) {};
        return c;
    }

    // Adds a checker over the shared host. The default 1.0.1 is below the 1.0.2 that payload()
    // offers, so an update is found unless a test changes one of them. The returned reference
    // stays valid when more checkers are added, because the vector holds pointers; it ends with
    // checkers.clear().
    UpdateChecker& makeChecker(const juce::String& version = "1.0.1")
    {
        checkers.push_back(
            std::make_unique<UpdateChecker>("Ombrix", version, host, nullptr, config()));
        return *checkers.back();
    }

    // The first checker made. makeChecker() must have run before, and the first entry must not
    // have been reset.
    UpdateChecker& checker()
    {
        return *checkers.front();
    }

    // The manifest: one product, one installer for this platform served at /dl/installer.
    juce::var payload(const std::string& installerBytes, const juce::String& version = "1.0.2")
    {
        // Size and digest are both taken from installerBytes: payload("x") announces 1 byte and
        // the SHA-256 of "x". A test gets a mismatch by serving other bytes than it announced
        // here. The size is cast because juce::var has no constructor for size_t.
        return object(
            {{"schema", 1},
             {"allowed_hosts", juce::Array<juce::var>{"127.0.0.1"}},
             {"products",
              object({{"Ombrix",
                       object({{"name", "QM-L2 Channel EQ"},
                               {"notes", "Quieter line stage."},
                               {"page", "https://qelmora.test/l2"},
                               {"version", version},
                               {"platforms",
                                object({{"linux-x64",
                                         object({{"url", juce::String(server.url("/dl/installer"))},
                                                 {"size",
                                                  static_cast<juce::int64>(installerBytes.size())},
                                                 {"sha256", juce::String(hexSha256(
                                                                installerBytes))}})}})}})}})}});
    }

    // Signs the payload and puts it at the manifest address. Passing another key gives a manifest
    // with a proper signature by the wrong signer.
    void serve(const juce::var& manifestPayload, const KeyPair& key = signer())
    {
        serveText(signedManifest(payloadText(manifestPayload), key));
    }

    void serveText(const juce::String& text)
    {
        // A later call for the same path takes the place of the earlier answer; tests use this to
        // change what the server says between two checks.
        server.route("/updates/manifest.json", TestHttpServer::answer(200, text.toStdString()));
    }

    void serveInstaller(TestHttpServer::Reply reply)
    {
        server.route("/dl/installer", reply);
    }

    // Waits while messages are pumped, since the checker's results arrive through the message
    // loop. It looks for exactly this state, so a checker that settles in another one uses up the
    // whole wait and gives false. Without a second argument it watches the first checker.
    bool reaches(int state, UpdateChecker* which = nullptr)
    {
        auto& c = which != nullptr ? *which : checker();
        return pumpUntil([&] { return c.getState() == state; }, waitMs);
    }

    // The id must belong to a text button on the card, since the result of the cast is used
    // directly.
    juce::TextButton& button(UpdateChecker& c, const char* id)
    {
        return *dynamic_cast<juce::TextButton*>(Access::card(c)->findChildWithID(id));
    }

    // Calls the handler directly, so its work is done by the time click() returns. What "primary"
    // does depends on the state: it downloads in available, starts the installer in readyToInstall
    // and closes the card in installerOpen. The ASSERT leaves only this function, so a caller that
    // must stop has to ask HasFatalFailure().
    void click(UpdateChecker& c, const char* id)
    {
        auto& b = button(c, id);
        ASSERT_TRUE(b.isVisible()) << id;
        b.onClick();
    }

    // A label that is missing or hidden reads as empty, so comparing with a text also proves that
    // the user can see it.
    juce::String shown(UpdateChecker& c, const char* id)
    {
        auto* label = dynamic_cast<juce::Label*>(Access::card(c)->findChildWithID(id));
        return label != nullptr && label->isVisible() ? label->getText() : juce::String();
    }

    // Only direct children of the area are listed, one folder for each download. The list is empty
    // when the area does not exist.
    juce::Array<juce::File> downloadFolders() const
    {
        return area.findChildFiles(juce::File::findDirectories, false, "Ombrix-*");
    }

    // Checks and answers until the card offers the download.
    void checkUntilAvailable()
    {
        checker().checkNow();
        ASSERT_TRUE(reaches(UpdateChecker::available)) << Access::problemBody(checker());
    }

    // A download of 400 000 bytes whose server stops after the first 100 000 and keeps the
    // connection open; true once the first bytes have arrived.
    bool startStalledDownload()
    {
        // 400,000 bytes show as 0.4 MB on the card, which the cancel test looks for. The manifest
        // describes the whole string, so the transfer is still short of its size when the server
        // stops.
        const std::string big(400000, 'x');
        auto stalled = TestHttpServer::answer(200, big);
        stalled.cutAfter = 100000;
        stalled.hold = true;
        serve(payload(big));
        serveInstaller(stalled);
        makeChecker();
        checkUntilAvailable();
        // The ASSERT inside checkUntilAvailable() returns only from there; without this test the
        // click below would go to a card that offers no download.
        if (HasFatalFailure())
            return false;
        click(checker(), "primary");
        return !HasFatalFailure() && pumpUntil([&] { return Access::bytesDone(checker()) > 0; });
    }

    TestHttpServer server;
    // The order of these members matters: area and marker are built from root. The checkers come
    // last, after the host they refer to, so they are also destroyed before it.
    juce::File root;
    juce::File area{root.getChildFile("Qelmora Updates")};
    juce::File marker{root.getChildFile("started")};
#ifdef _WIN32
    // The Windows program is served as it is, so the marker's path reaches it through this object
    // and not through its contents.
    ScopedInstallerMarker markerSetting{marker};
#endif
    // The bytes of the installer, which on Windows are a program and not a script.
    std::string script;
    // Empty means that the system version could not be read, which does not block an update.
    std::optional<Version> os;
    juce::String launchRefusal;
    // Atomic because the worker changes it while the test's thread reads it; launchEnded is atomic
    // for the same reason.
    std::atomic<int> launches{0};
    int launchDelayMs = 0;
    std::atomic<bool> launchEnded{false};
    juce::Component host;
    std::vector<std::unique_ptr<UpdateChecker>> checkers;
};

//==============================================================================
struct VerdictCase
{
    // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // Sets up the server and, when a case needs it, the system version or a checker of its own.
    std::function<void(CheckerTest&)> arrange;
    int state;
    juce::String title, body;
};

class CheckerVerdict : public CheckerTest, public ::testing::WithParamInterface<VerdictCase>
{
};

TEST_P(CheckerVerdict, EndsInTheStateAndTextsOfTheAnswer)
{
    const auto& c = GetParam();
    c.arrange(*this);
    // A case that needs another version has already made its checker; the others get the default
    // one. The this-> is needed because the new local variable hides the method of the same name
    // even in its own initialiser.
    auto& checker = checkers.empty() ? makeChecker() : this->checker();
    checker.checkNow();
    ASSERT_TRUE(reaches(c.state)) << checker.getState() << " " << Access::problemBody(checker);
    EXPECT_EQ(shown(checker, "title"), c.title);
    EXPECT_EQ(shown(checker, "body"), c.body);
    // Nothing is fetched beyond the manifest, nothing is written, nothing started.
    EXPECT_EQ(server.requestsFor("/dl/installer"), 0);
    EXPECT_TRUE(downloadFolders().isEmpty());
    EXPECT_EQ(launches.load(), 0);
}

// The fixed parts around a reason; a case's body is start + reason + end. They must stay above
// verdictCases, which is built from them when the program starts, in the order of definition.
const juce::String unverified = "The update information could not be verified (";
const juce::String unverifiedEnd =
    "), so nothing was downloaded. Please get the latest version from the download page.";
const juce::String noAnswer = "No answer from the update server (";
const juce::String noAnswerEnd = "). Check your internet connection and try again, or get the "
                                 "latest version from the download page.";

// The installer is just "x" because no case here gets as far as a download. An equal version
// (1.0.1) and an older one (0.9) both count as up to date. ServerAnswers404 arranges nothing: the
// server has no route for the manifest then and answers 404.
const VerdictCase verdictCases[] = {
    {"Newer", [](CheckerTest& t) { t.serve(t.payload("x")); }, UpdateChecker::available,
     "Version 1.0.2 is available", "You have 1.0.1. What's new:"},
    {"UpToDate", [](CheckerTest& t) { t.serve(t.payload("x", "1.0.1")); }, UpdateChecker::upToDate,
     "You're up to date (1.0.1)", "There is no newer version of QM-L2 Channel EQ."},
    {"Older", [](CheckerTest& t) { t.serve(t.payload("x", "0.9")); }, UpdateChecker::upToDate,
     "You're up to date (1.0.1)", "There is no newer version of QM-L2 Channel EQ."},
    {"NotListed",
     [](CheckerTest& t)
     {
         // The var shares its object, so setting a property here changes p itself. With no entry
         // for the product its display name is unknown too, which is why the text says "this
         // plug-in".
         auto p = t.payload("x");
         p.getDynamicObject()->setProperty("products", object({}));
         t.serve(p);
     },
     UpdateChecker::upToDate, "You're up to date (1.0.1)",
     "There is no newer version of this plug-in."},
    {"NoInstallerForThisPlatform",
     [](CheckerTest& t)
     {
         auto p = t.payload("x");
         // The installer moves from linux-x64 to win-x64, so the release is newer but has nothing
         // for this checker's platform. The title still announces the version, while the state is
         // problem because there is nothing to download.
         auto& platforms = *product(p, "Ombrix").getProperty("platforms").getDynamicObject();
         platforms.setProperty("win-x64", platforms.getProperty("linux-x64"));
         platforms.removeProperty("linux-x64");
         t.serve(p);
     },
     UpdateChecker::problem, "Version 1.0.2 is available",
     "There is no installer for Linux in this update yet. Please get it from the download page."},
    {"OsTooOld",
     [](CheckerTest& t)
     {
         auto p = t.payload("x");
         installer(p, "linux-x64", "Ombrix").setProperty("min_os", "13");
         // 12.7.1 is below the minimum of 13, so the update is announced but not offered.
         t.os = Version::parse("12.7.1");
         t.serve(p);
     },
     UpdateChecker::problem, "Version 1.0.2 needs a newer Linux",
     "It needs Linux 13 or later, and this computer has 12.7.1. The version you have keeps "
     "working."},
    {"OsUnreadableIsNotTooOld",
     [](CheckerTest& t)
     {
         auto p = t.payload("x");
         // The same minimum as in the case before, but os stays empty: a version that cannot be
         // read must not keep the user from updating.
         installer(p, "linux-x64", "Ombrix").setProperty("min_os", "13");
         t.serve(p);
     },
     UpdateChecker::available, "Version 1.0.2 is available", "You have 1.0.1. What's new:"},
    {"Tampered",
     [](CheckerTest& t)
     {
         auto bytes = bytesOf(payloadText(t.payload("x")));
         // Signed before the change below. Flipping one bit afterwards leaves valid Base64 and a
         // real signature that no longer fits the bytes; signing after the flip would make the
         // manifest pass.
         const auto signature = signatureOf(bytes, signer());
         bytes[bytes.size() / 2] ^= 0x01;
         t.serveText(outerText(format, base64Of(bytes.data(), bytes.size()),
                               base64Of(signature.data(), signature.size())));
     },
     UpdateChecker::problem, "Couldn't check for updates",
     unverified + "the update list's signature does not verify" + unverifiedEnd},
    {"WrongKey", [](CheckerTest& t) { t.serve(t.payload("x"), stranger()); },
     UpdateChecker::problem, "Couldn't check for updates",
     unverified + "the update list's signature does not verify" + unverifiedEnd},
    {"NotAManifest", [](CheckerTest& t) { t.serveText("<html>moved</html>"); },
     UpdateChecker::problem, "Couldn't check for updates",
     unverified + "not a Qelmora update manifest" + unverifiedEnd},
    {"ServerAnswers404", [](CheckerTest&) {}, UpdateChecker::problem, "Couldn't check for updates",
     noAnswer + "the update server answered 404" + noAnswerEnd},
    {"VersionNotANumber",
     [](CheckerTest& t)
     {
         // A good manifest is served, so the refusal can only come from the checker's own version.
         t.serve(t.payload("x"));
         t.makeChecker("1.0.1-beta");
     },
     UpdateChecker::problem, "Couldn't check for updates",
     "This build's version (1.0.1-beta) is not a version number."},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckerVerdict, ::testing::ValuesIn(verdictCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CheckerTest, ARefusedManifestAddressIsNeverContacted)
{
    // A valid manifest is there to be fetched, so an empty request list shows that the policy
    // stopped the checker and not a server without an answer.
    serve(payload("x"));
    auto shipped = config();
    shipped.policy = AddressPolicy();
    // Made by hand because makeChecker() uses config() with its local policy.
    checkers.push_back(std::make_unique<UpdateChecker>("Ombrix", "1.0.1", host, nullptr, shipped));
    checker().checkNow();
    ASSERT_TRUE(reaches(UpdateChecker::problem));
    EXPECT_EQ(Access::problemBody(checker()),
              noAnswer + "the update address is not https" + noAnswerEnd);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CheckerTest, AVerdictOfAnUnknownKindLeavesACardTheUserCanClose)
{
    auto& c = makeChecker();
    c.checkNow();
    Verdict odd;
    odd.type = 99;
    // Handed over directly, without pumping messages after checkNow(), so the answer to the real
    // check cannot get in first.
    Access::checked(c, odd, "linux-x64", std::nullopt);
    EXPECT_EQ(c.getState(), UpdateChecker::problem);
    EXPECT_EQ(shown(c, "title"), "Couldn't check for updates");
    EXPECT_TRUE(button(c, "secondary").isVisible());
}

TEST_F(CheckerTest, CheckingAgainWhileBusyOnlyBringsTheCardBack)
{
    TestHttpServer::Reply silent;
    silent.silent = true;
    server.route("/updates/manifest.json", silent);
    auto& c = makeChecker();
    c.checkNow();
    // Waits until the server has the request, so the second checkNow() surely meets a check under
    // way.
    ASSERT_TRUE(pumpUntil([&] { return server.requestsFor("/updates/manifest.json") == 1; }));
    Access::card(c)->setVisible(false);
    c.checkNow();
    EXPECT_TRUE(Access::card(c)->isVisible());
    // Gives a second request time to arrive; without the pause the count below could be 1 merely
    // because it was read too soon.
    qmtest::pumpMessages(200);
    EXPECT_EQ(server.requestsFor("/updates/manifest.json"), 1);

    // Cancel ends the wait for a server that never answers at once, with no message after.
    const auto before = juce::Time::getMillisecondCounter();
    click(c, "secondary");
    EXPECT_LT(juce::Time::getMillisecondCounter() - before, 2000u);
    EXPECT_EQ(c.getState(), UpdateChecker::hidden);
    EXPECT_FALSE(Access::hasJob(c));
    // Lets messages that are still queued be delivered, so a late result that reopened the card
    // would show up here.
    qmtest::pumpMessages(300);
    EXPECT_EQ(c.getState(), UpdateChecker::hidden);
}

//==============================================================================
TEST_F(CheckerTest, ADownloadIsVerifiedKeptAndStartedOnlyWhenAsked)
{
    serve(payload(script));
    serveInstaller(TestHttpServer::answer(200, script));
    makeChecker();
    checkUntilAvailable();

    click(checker(), "primary");
    // True without pumping, because the click sets the state before it returns.
    EXPECT_EQ(checker().getState(), UpdateChecker::downloading);
#ifdef _WIN32
    // The Windows "installer" is a real program, of most of a megabyte.
    EXPECT_TRUE(shown(checker(), "progress").startsWith("0.0 of 0."))
        << shown(checker(), "progress");
#else
    // The script is far below 0.05 MB, so its total is rounded to 0.0 as well.
    EXPECT_EQ(shown(checker(), "progress"), "0.0 of 0.0 MB");
#endif
    ASSERT_TRUE(reaches(UpdateChecker::readyToInstall)) << Access::problemBody(checker());
    EXPECT_EQ(Access::bytesDone(checker()), static_cast<juce::int64>(script.size()));

    const auto file = Access::downloadedFile(checker());
    // Made of the product's key, the version and the platform's ending, not of the address, which
    // ends in "installer".
    EXPECT_EQ(file.getFileName(), "Ombrix-1.0.2.tar.gz");
    // Two levels up, because each download has a folder of its own inside the area.
    EXPECT_EQ(file.getParentDirectory().getParentDirectory(), area);
    EXPECT_EQ(fileBytes(file), script);
    EXPECT_EQ(launches.load(), 0);
    EXPECT_FALSE(marker.exists());

    click(checker(), "primary");
    ASSERT_TRUE(reaches(UpdateChecker::installerOpen)) << Access::problemBody(checker());
    EXPECT_EQ(launches.load(), 1);
    // The script runs as a separate process, so its marker may appear a little after the card has
    // changed.
    ASSERT_TRUE(pumpUntil([&] { return marker.existsAsFile(); }));
    // The path in the marker proves that the verified file itself was run and not a copy.
    EXPECT_EQ(marker.loadFileAsString().trim(), "started " + file.getFullPathName());
    click(checker(), "primary");
    EXPECT_EQ(checker().getState(), UpdateChecker::hidden);
}

struct BadDownloadCase
{
    const char* name;
    // A function and not a finished reply, because the script's text contains a path that is known
    // only once the fixture exists.
    std::function<TestHttpServer::Reply(const std::string& script)> reply;
    juce::String title, reason;
};

class CheckerBadDownload : public CheckerTest, public ::testing::WithParamInterface<BadDownloadCase>
{
};

TEST_P(CheckerBadDownload, LaunchesNothingAndLeavesNoFile)
{
    const auto& c = GetParam();
    serve(payload(script));
    // The manifest describes the true script while the server sends the case's altered one; that
    // difference is what is tested.
    serveInstaller(c.reply(script));
    makeChecker();
    checkUntilAvailable();

    click(checker(), "primary");
    ASSERT_TRUE(reaches(UpdateChecker::problem));
    EXPECT_EQ(shown(checker(), "title"), c.title);
    EXPECT_TRUE(shown(checker(), "body").contains(c.reason)) << shown(checker(), "body");
    EXPECT_TRUE(downloadFolders().isEmpty());
    EXPECT_EQ(launches.load(), 0);
    EXPECT_FALSE(marker.exists());
}

const juce::String notVerifiedTitle = "The download could not be verified";
const juce::String installerName = "Ombrix-1.0.2.tar.gz";
const juce::String notFinishedTitle = "The download didn't finish";

// In Shorter, 5 bytes are missing. Its expected reason ends at an open bracket because what
// follows is not compared.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckerBadDownload,
    ::testing::Values(
        BadDownloadCase{"OtherBytesOfTheSameSize",
                        [](const std::string& s)
                        {
                            auto other = s;
                            // Changes the script's closing quote and keeps its length, so the size
                            // check passes and only the digest can tell the difference.
                            other[other.size() - 2] = 'X';
                            return TestHttpServer::answer(200, other);
                        },
                        notVerifiedTitle, "It did not match the signed update information"},
        BadDownloadCase{"Shorter",
                        [](const std::string& s)
                        { return TestHttpServer::answer(200, s.substr(0, s.size() - 5)); },
                        notFinishedTitle, "(the download stopped part way ("},
        BadDownloadCase{"Longer",
                        [](const std::string& s)
                        {
                            auto reply = TestHttpServer::answer(200, s + "echo more\n");
                            // Without an announced length the surplus shows only while the bytes
                            // come in, so the transfer itself has to notice it.
                            reply.sendLength = false;
                            return reply;
                        },
                        notFinishedTitle, "(the download is larger than the update list says)"},
        BadDownloadCase{"Missing",
                        [](const std::string&) { return TestHttpServer::answer(404, "gone"); },
                        notFinishedTitle, "(the update server answered 404)"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CheckerTest, AnInstallerChangedAfterItsCheckIsDeletedAndNotStarted)
{
    serve(payload(script));
    serveInstaller(TestHttpServer::answer(200, script));
    makeChecker();
    checkUntilAvailable();
    click(checker(), "primary");
    ASSERT_TRUE(reaches(UpdateChecker::readyToInstall));

    const auto file = Access::downloadedFile(checker());
    // Changed after the download passed its check, so only a second check just before the start
    // can catch it. The new script would write the marker as well, so the marker's absence proves
    // that neither version ran.
    file.replaceWithText("#!/bin/sh\necho changed > '" + marker.getFullPathName() + "'\n");
    click(checker(), "primary");
    ASSERT_TRUE(reaches(UpdateChecker::problem));
    EXPECT_EQ(shown(checker(), "title"), notVerifiedTitle);
    EXPECT_FALSE(file.getParentDirectory().exists());
    EXPECT_EQ(launches.load(), 0);
    EXPECT_FALSE(marker.exists());
}

TEST_F(CheckerTest, AStartThatFailsIsAFailureAndTheInstallerStays)
{
    serve(payload(script));
    serveInstaller(TestHttpServer::answer(200, script));
    // The launch function returns this text before it starts anything, and the card must repeat it
    // word for word.
    launchRefusal = "Linux would not open the installer's folder";
    makeChecker();
    checkUntilAvailable();
    click(checker(), "primary");
    ASSERT_TRUE(reaches(UpdateChecker::readyToInstall));
    const auto file = Access::downloadedFile(checker());

    click(checker(), "primary");
    ASSERT_TRUE(reaches(UpdateChecker::problem));
    EXPECT_EQ(shown(checker(), "title"), "The installer didn't open");
    EXPECT_EQ(shown(checker(), "body"),
              "Linux would not open the installer's folder. It is saved at " +
                  file.getFullPathName() +
                  " -- you can open it from there, or get it from the download page.");
    // The file has to stay, because the message tells the user to open it from that path.
    EXPECT_TRUE(file.existsAsFile());
}

TEST_F(CheckerTest, AnUntrustedInstallerAddressIsRefusedWithoutTouchingTheDisk)
{
    auto& c = makeChecker();
    Release release;
    release.name = "QM-L2 Channel EQ";
    release.version = *Version::parse("1.0.2");
    Installer untrusted;
    untrusted.url = "https://elsewhere.test/installer";
    untrusted.size = 10;
    untrusted.sha256 = juce::String::repeatedString("a", 64);
    // Puts the checker straight into the available state, past the manifest's own checks, so the
    // download step has to judge the address itself. Size and digest are well formed, so they give
    // no other reason to refuse.
    Access::show(c, UpdateChecker::available, release, untrusted);

    click(c, "primary");
    ASSERT_TRUE(reaches(UpdateChecker::problem));
    EXPECT_EQ(shown(c, "title"), "Download refused");
    EXPECT_EQ(shown(c, "body"), "The installer's address is not one we trust.");
    // The fixture creates only root, so the area would exist if the download had prepared a folder
    // before looking at the address.
    EXPECT_FALSE(area.exists());
}

TEST_F(CheckerTest, CancelDuringADownloadLeavesNoPartialFileAndNoMessage)
{
    ASSERT_TRUE(startStalledDownload());
    EXPECT_EQ(downloadFolders().size(), 1);
    EXPECT_TRUE(shown(checker(), "progress").endsWith(" of 0.4 MB"));

    const auto before = juce::Time::getMillisecondCounter();
    click(checker(), "secondary");
    // The stop may take its full wait; the extra 200 ms allow for the work around it.
    EXPECT_LE(juce::Time::getMillisecondCounter() - before,
              static_cast<juce::uint32>(UpdateChecker::stopWaitMs + 200));
    EXPECT_EQ(checker().getState(), UpdateChecker::hidden);
    EXPECT_FALSE(Access::card(checker())->isVisible());
    // Gone with the worker: at once, or, when the framework's read takes longer to see the
    // cancel than the stop waits, as soon as that read returns.
    EXPECT_TRUE(pumpUntil([&] { return downloadFolders().isEmpty(); }, 5000));
    qmtest::pumpMessages(300);
    EXPECT_EQ(checker().getState(), UpdateChecker::hidden);

    // A later check starts cleanly.
    server.route("/updates/manifest.json", TestHttpServer::answer(404, ""));
    checker().checkNow();
    // Reaching the 404 verdict shows that the cancelled job does not block a new one.
    EXPECT_TRUE(reaches(UpdateChecker::problem));
}

// A host that dies part way leaves bytes that no one may take for the installer.
TEST_F(CheckerTest, ADownloadUnderWayHasNotTheInstallersName)
{
    ASSERT_TRUE(startStalledDownload());
    ASSERT_EQ(downloadFolders().size(), 1);
    const auto folder = downloadFolders()[0];
    EXPECT_FALSE(folder.getChildFile(installerName).exists());
    juce::int64 onDisk = 0;
    // Adds up whatever the folder holds under any name. Without a total above zero, the check for
    // the installer's name would also pass on an empty folder.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        onDisk += file.getSize();
    EXPECT_GT(onDisk, 0);
    // Ends the stalled transfer before the fixture is taken down.
    click(checker(), "secondary");
}

// Watched all along: the installer's name only ever holds bytes that passed both checks.
TEST_F(CheckerTest, OnlyVerifiedBytesGetTheInstallersName)
{
    const std::string big(3000000, 'x');
    auto other = big;
    // Same length, one byte different near the end: the whole file has to arrive before the digest
    // can reject it, which leaves time to watch the folder.
    other[other.size() - 2] = 'y';
    serve(payload(big));
    serveInstaller(TestHttpServer::answer(200, other));
    makeChecker();
    checkUntilAvailable();

    // Once true it stays true, so a name that appears only for a moment is still caught if a look
    // falls on it.
    bool named = false;
    const auto watch = [&]
    {
        for (const auto& folder : downloadFolders())
            named = named || folder.getChildFile(installerName).exists();
    };
    click(checker(), "primary");
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // Looks before the state is tested, so the folder is also examined in the last round.
            watch();
            return checker().getState() == UpdateChecker::problem;
        }));
    EXPECT_EQ(shown(checker(), "title"), notVerifiedTitle);
    EXPECT_FALSE(named);
    EXPECT_TRUE(downloadFolders().isEmpty());

    // The right bytes get the name, and nothing else of the download stays beside them.
    serveInstaller(TestHttpServer::answer(200, big));
    // The manifest is unchanged and describes big, so now the served bytes match it.
    checkUntilAvailable();
    click(checker(), "primary");
    ASSERT_TRUE(reaches(UpdateChecker::readyToInstall)) << Access::problemBody(checker());
    const auto file = Access::downloadedFile(checker());
    EXPECT_EQ(file.getFileName(), installerName);
    EXPECT_EQ(fileBytes(file), big);
    juce::StringArray names;
    for (const auto& entry : file.getParentDirectory().findChildFiles(
             juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add(entry.getFileName());
    // This entry may stand beside the installer; it is taken out so that the list must hold the
    // installer alone.
    names.removeString(".in-use");
    EXPECT_EQ(names, juce::StringArray(installerName));
}

TEST_F(CheckerTest, ClosingTheEditorDuringADownloadStopsTheWorkerFirst)
{
    ASSERT_TRUE(startStalledDownload());

    const auto before = juce::Time::getMillisecondCounter();
    checkers.clear();
    EXPECT_LE(juce::Time::getMillisecondCounter() - before,
              static_cast<juce::uint32>(UpdateChecker::stopWaitMs + 200));
    // The card must leave the host along with its checker.
    EXPECT_EQ(host.getNumChildComponents(), 0);
    // Gone with the worker: at once, or, when the framework's read takes longer to see the
    // cancel than the stop waits, as soon as that read returns.
    EXPECT_TRUE(pumpUntil([&] { return downloadFolders().isEmpty(); }, 5000));
    // Whatever the worker queued before it stopped finds no checker.
    qmtest::pumpMessages(300);
}

// A worker that does not end within the stop wait (here an installer start that takes its time)
// is neither killed nor waited for: the editor closes at once and the worker ends on its own,
// with nothing left to report to.
TEST_F(CheckerTest, ClosingTheEditorWhileTheInstallerStartsDoesNotWaitForIt)
{
    serve(payload(script));
    serveInstaller(TestHttpServer::answer(200, script));
    // Has to be longer than the stop wait plus its 200 ms allowance, or the start could be over
    // before launchEnded is looked at.
    launchDelayMs = 1500;
    makeChecker();
    checkUntilAvailable();
    click(checker(), "primary");
    ASSERT_TRUE(reaches(UpdateChecker::readyToInstall));
    click(checker(), "primary");
    // The count rises before the sleep, so from here on the worker is inside the slow start.
    ASSERT_TRUE(pumpUntil([&] { return launches.load() == 1; }));

    const auto before = juce::Time::getMillisecondCounter();
    checkers.clear();
    EXPECT_LE(juce::Time::getMillisecondCounter() - before,
              static_cast<juce::uint32>(UpdateChecker::stopWaitMs + 200));
    // Still false, which proves that clearing the checkers did not wait for the start to end.
    EXPECT_FALSE(launchEnded.load());
    // The launch function uses this fixture through its captured this, so the test must not end
    // while it sleeps.
    ASSERT_TRUE(pumpUntil([&] { return launchEnded.load(); }));
    qmtest::pumpMessages(300);
    EXPECT_TRUE(marker.existsAsFile());
}

// Each checker is named in the calls to reaches() because the default would watch only the first.
TEST_F(CheckerTest, TwoEditorsDownloadingAtOnceKeepEachOthersFiles)
{
    serve(payload(script));
    serveInstaller(TestHttpServer::answer(200, script));
    auto& first = makeChecker();
    auto& second = makeChecker();

    first.checkNow();
    ASSERT_TRUE(reaches(UpdateChecker::available, &first));
    click(first, "primary");
    ASSERT_TRUE(reaches(UpdateChecker::readyToInstall, &first));
    const auto firstFile = Access::downloadedFile(first);

    second.checkNow();
    ASSERT_TRUE(reaches(UpdateChecker::available, &second));
    click(second, "primary");
    ASSERT_TRUE(reaches(UpdateChecker::readyToInstall, &second));
    const auto secondFile = Access::downloadedFile(second);

    EXPECT_NE(firstFile.getParentDirectory(), secondFile.getParentDirectory());
    EXPECT_EQ(fileBytes(firstFile), script);
    EXPECT_EQ(fileBytes(secondFile), script);

    // Once the first editor lets its download go, the next download clears it.
    checkers.front().reset();
    second.checkNow();
    ASSERT_TRUE(reaches(UpdateChecker::available, &second));
    click(second, "primary");
    ASSERT_TRUE(reaches(UpdateChecker::readyToInstall, &second));
    EXPECT_FALSE(firstFile.exists());
    // Only the new folder is left: the second editor's own earlier download has been cleared as
    // well as the first editor's.
    EXPECT_EQ(downloadFolders().size(), 1);
}

//==============================================================================
// The shipped configuration and address policy over HTTPS, with only the key replaced: run by
// tests/update/https-in-namespace.sh inside namespaces where the manifest's host is this
// computer, its server's certificate comes from a test authority and that authority is the only
// one trusted. Elsewhere it is skipped.
TEST(UpdateHttps, TheShippedPolicyOverHttps)
{
    const char* served = std::getenv("QM_UPDATE_HTTPS_ROOT");
    const char* opened = std::getenv("QM_UPDATE_HTTPS_OPENED");
    // Both variables are needed: one names the directory the server serves from, the other the
    // file in which the opened folder is recorded.
    if (served == nullptr || opened == nullptr)
        GTEST_SKIP() << "runs in namespaces of its own (tests/update/https-in-namespace.sh)";

    auto config = UpdateChecker::Config::fromBuild();
    config.publicKey = signer().publicKey;
    // With a policy that allows local addresses, the rest would say nothing about the shipped one.
    ASSERT_FALSE(config.policy.allowsLocal());

    const juce::URL manifestAddress(config.manifestAddress);
    // Taken from the built-in address, so the allowed host and the installer's address below
    // always agree with the host of the manifest.
    const auto host = manifestAddress.getDomain();
    const std::string installerBytes = "#!/bin/sh\necho installer\n";
    auto document = object(
        {{"schema", 1},
         {"allowed_hosts", juce::Array<juce::var>{host}},
         {"products",
          object(
              {{"Ombrix",
                object({{"name", "QM-L2 Channel EQ"},
                        {"version", "1.0.2"},
                        {"platforms",
                         object({{config.platform.toRawUTF8(),
                                  object({{"url", "https://" + host + "/dl/installer"},
                                          {"size", static_cast<juce::int64>(installerBytes.size())},
                                          {"sha256",
                                           juce::String(hexSha256(installerBytes))}})}})}})}})}});
    const juce::File www(served);
    const auto manifestFile = www.getChildFile(manifestAddress.getSubPath());
    // The parent directories come first, because writing a file does not create them.
    ASSERT_TRUE(manifestFile.getParentDirectory().createDirectory());
    ASSERT_TRUE(manifestFile.replaceWithText(signedManifest(payloadText(document), signer())));
    ASSERT_TRUE(www.getChildFile("dl").createDirectory());
    ASSERT_TRUE(www.getChildFile("dl/installer")
                    .replaceWithData(installerBytes.data(), installerBytes.size()));

    juce::Component editor;
    editor.setSize(800, 600);
    // Declared after editor, so it is destroyed before the component its card sits on.
    UpdateChecker checker("Ombrix", "1.0.1", editor, nullptr, config);
    checker.checkNow();
    ASSERT_TRUE(pumpUntil([&] { return checker.getState() == UpdateChecker::available; }, waitMs))
        << checker.getState() << " " << Access::problemBody(checker);

    auto* card = Access::card(checker);
    dynamic_cast<juce::Button*>(card->findChildWithID("primary"))->onClick();
    ASSERT_TRUE(
        pumpUntil([&] { return checker.getState() == UpdateChecker::readyToInstall; }, waitMs))
        << checker.getState() << " " << Access::problemBody(checker);
    const auto file = Access::downloadedFile(checker);
    // Nothing replaced the download area here, so the file must lie in the one downloadArea()
    // gives, inside a folder of its own.
    EXPECT_EQ(file.getParentDirectory().getParentDirectory(), downloadArea());

    dynamic_cast<juce::Button*>(card->findChildWithID("primary"))->onClick();
    ASSERT_TRUE(
        pumpUntil([&] { return checker.getState() == UpdateChecker::installerOpen; }, waitMs))
        << checker.getState() << " " << Access::problemBody(checker);
    // The shipped launcher opened the installer's folder.
    EXPECT_EQ(juce::File(opened).loadFileAsString(),
              file.getParentDirectory().getFullPathName() + "\n");
}

} // namespace
} // namespace qelmora::update
