/*
 * Runs the update client's connection against a local HTTP server and checks what comes back:
 * status, error text, in-memory body, file on disk and progress totals. Each test routes a
 * scripted reply on the server, makes the request through the fixture's helpers, then compares the
 * result and often the server's own record of requests. Small replies are fetched into memory
 * under a byte limit, while installers are streamed to a file against an expected size. Two
 * parameterised suites cover the size limits and the ways a download can fall short or run over.
 * The cancel tests run the transfer on a second thread and must see its request arrive before they
 * cancel.
 */
#include "client/update/UpdateTransfer.h"

#include "tests/support/UpdateTestServer.h"
#include "tests/support/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace qelmora::update
{
namespace
{

using fixtures::TestHttpServer;

// Passed as the limit on in-memory replies. It is inclusive: the table below accepts 1048576 bytes
// and refuses 1048577, so a change here has to move those rows too.
constexpr int manifestLimit = 1048576;

// Repeats the alphabet, so index 25 is 'z' and index 26 is 'a' again. Unlike a constant fill, this
// makes dropped or reordered bytes show up in a comparison, not just a wrong length.
std::string bodyOf(size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

std::string textOf(const juce::MemoryBlock& block)
{
    // The explicit size is needed because the block has no terminating zero.
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// Gives each test its own server, connection and temporary folder, so a cancel or a recorded
// request cannot carry over into the next test.
class ConnectionTest : public ::testing::Test
{
protected:
    ConnectionTest() : folder(juce::File::createTempFile("update-connection"))
    {
        // createTempFile only picks an unused name, so the folder has to be made before a download
        // can write into it.
        folder.createDirectory();
    }

    ~ConnectionTest() override
    {
        server.stop();
        folder.deleteRecursively();
    }

    juce::String url(const std::string& path) const { return server.url(path); }

    Connection::Got get(const std::string& path)
    {
        return connection.get(url(path), manifestLimit);
    }

    // Keeps each reported total and returns true so that the transfer goes on; returning false
    // would cancel it.
    Connection::Got download(const std::string& path, juce::int64 expected)
    {
        return connection.download(url(path), file, expected,
                                   [this](juce::int64 total)
                                   {
                                       totals.push_back(total);
                                       return true;
                                   });
    }

    TestHttpServer server;
    // The test server is reached over plain http on the local machine, which a default-constructed
    // Connection refuses.
    Connection connection{AddressPolicyForTests::allowingLocal()};
    juce::File folder;
    // Built from folder, so it must stay declared after it.
    juce::File file{folder.getChildFile("installer.pkg")};
    std::vector<juce::int64> totals;
};

TEST_F(ConnectionTest, GetsABodyAndAsksPastCaches)
{
    server.route("/manifest.json", TestHttpServer::answer(200, "{\"a\": 1}"));
    const auto got = get("/manifest.json");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(textOf(got.body), "{\"a\": 1}");

    const auto requests = server.requests();
    // Has to be an ASSERT, since the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].head.find("Cache-Control: no-cache"), std::string::npos);
}

// The redirect target is given a working 200 reply, so a client that followed it would show up
// both in the status and in the request count. The text sent with the 301 is dropped: an error
// reply leaves the body empty.
TEST_F(ConnectionTest, ReportsAStatusOtherThan200AndFollowsNoRedirect)
{
    auto moved = TestHttpServer::answer(301, "moved");
    moved.headers = "Location: /elsewhere\r\n";
    server.route("/moved", moved);
    server.route("/elsewhere", TestHttpServer::answer(200, "followed"));

    const auto redirected = get("/moved");
    EXPECT_EQ(redirected.status, 301);
    EXPECT_EQ(redirected.error, "the update server answered 301");
    EXPECT_EQ(redirected.body.getSize(), 0u);
    EXPECT_EQ(server.requestsFor("/elsewhere"), 0);

    const auto missing = get("/missing");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.error, "the update server answered 404");
}

// One reply size at or just past the limit, sent with or without its length. Without a length, the
// client can only find the excess by counting what it reads.
struct LimitCase
{
    const char* name;
    size_t size;
    bool sendLength;
    const char* error;
};

class ConnectionLimit : public ConnectionTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(ConnectionLimit, AcceptsUpToOneMebibyte)
{
    const auto& c = GetParam();
    const auto body = bodyOf(c.size);
    auto reply = TestHttpServer::answer(200, body);
    reply.sendLength = c.sendLength;
    server.route("/manifest.json", reply);

    const auto got = get("/manifest.json");
    EXPECT_EQ(got.error, c.error);
    if (got.error.isEmpty())
    {
        EXPECT_EQ(textOf(got.body), body);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionLimit,
    ::testing::Values(LimitCase{"Exact", 1048576, true, ""},
                      LimitCase{"ExactUnannounced", 1048576, false, ""},
                      LimitCase{"Over", 1048577, true, "the reply was too large"},
                      LimitCase{"OverUnannounced", 1048577, false, "the reply was too large"}),
    [](const auto& p) { return std::string(p.param.name); });

// 1200 of 5000 bytes arrive. The part that was received is thrown away, so a caller cannot mistake
// it for a whole reply.
TEST_F(ConnectionTest, AReplyCutShortIsItsOwnFailure)
{
    auto cut = TestHttpServer::answer(200, bodyOf(5000));
    cut.cutAfter = 1200;
    server.route("/manifest.json", cut);

    const auto got = get("/manifest.json");
    EXPECT_EQ(got.error, "the reply stopped part way");
    EXPECT_EQ(got.body.getSize(), 0u);
}

TEST_F(ConnectionTest, NoServerIsNoAnswer)
{
    // Read before the stop, because the address is still needed once nothing is listening on it.
    // Status 0 then means that no HTTP reply came at all.
    const auto port = server.port();
    server.stop();
    const auto got =
        connection.get("http://127.0.0.1:" + juce::String(port) + "/manifest.json", manifestLimit);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.error, "no answer from the update server (are you online?)");
}

// The route would answer 200, so only the address policy can cause the failure, and the empty
// request list shows that it acts before anything is sent.
TEST_F(ConnectionTest, TheProgramsPolicyRefusesBeforeConnecting)
{
    server.route("/manifest.json", TestHttpServer::answer(200, "{}"));
    Connection shipped;
    const auto got = shipped.get(url("/manifest.json"), manifestLimit);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.error, "the update address is not https");
    EXPECT_TRUE(server.requests().empty());
}

// Cancelling is lasting: one call makes both later requests fail, and the download does not even
// create its file.
TEST_F(ConnectionTest, ACancelledConnectionSendsNothing)
{
    server.route("/manifest.json", TestHttpServer::answer(200, "{}"));
    connection.cancel();
    EXPECT_EQ(get("/manifest.json").error, "cancelled");
    EXPECT_EQ(download("/manifest.json", 2).error, "cancelled");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(file.exists());
}

TEST_F(ConnectionTest, CancelEndsAWaitForAServerThatNeverAnswers)
{
    TestHttpServer::Reply silent;
    silent.silent = true;
    server.route("/manifest.json", silent);

    auto pending = std::async(std::launch::async, [this] { return get("/manifest.json"); });
    // Cancelling sooner could stop the request before it was sent, which is the case tested above,
    // not a wait in progress.
    while (server.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    connection.cancel();

    // Far below the 20 s connection time-out: only the cancel can end it this soon.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto got = pending.get();
    EXPECT_EQ(got.error, "cancelled");
    EXPECT_EQ(got.status, 0);
}

TEST_F(ConnectionTest, CancelEndsADownloadThatStalls)
{
    auto stalled = TestHttpServer::answer(200, bodyOf(100000));
    // The server sends 30000 of 100000 bytes and then holds the connection, so the client sees
    // neither more data nor an end.
    stalled.cutAfter = 30000;
    stalled.hold = true;
    server.route("/installer", stalled);

    auto pending =
        std::async(std::launch::async, [this] { return download("/installer", 100000); });
    while (server.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Time for the first bytes to arrive, so that the transfer is blocked in a read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    connection.cancel();

    // Far below the 20 s stall time-out: only the cancel can end it this soon.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pending.get().error, "cancelled");
}

//==============================================================================
TEST_F(ConnectionTest, DownloadsExactlyTheSignedSizeAndReportsProgress)
{
    const auto body = bodyOf(200000);
    server.route("/installer", TestHttpServer::answer(200, body));

    const auto got = download("/installer", static_cast<juce::int64>(body.size()));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.error, "");
    // Downloaded bytes go to the file only, so the in-memory body stays empty on success.
    EXPECT_EQ(got.body.getSize(), 0u);

    juce::MemoryBlock written;
    ASSERT_TRUE(file.loadFileAsData(written));
    EXPECT_EQ(textOf(written), body);

    ASSERT_FALSE(totals.empty());
    // Totals are running sums, not chunk sizes: they never fall, and the last one equals the full
    // 200000.
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    EXPECT_EQ(totals.back(), static_cast<juce::int64>(body.size()));
}

TEST_F(ConnectionTest, ReplacesAnOldFileInsteadOfAppending)
{
    // Longer than the new content, so overwriting without truncating would leave a visible tail.
    file.replaceWithText("old bytes that must go");
    server.route("/installer", TestHttpServer::answer(200, "new"));
    EXPECT_EQ(download("/installer", 3).error, "");
    EXPECT_EQ(file.loadFileAsString(), "new");
}

// sent is the body length before any cut, and expected is the size the caller demands. maxOnDisk
// is an upper bound, not the exact size left behind.
struct DownloadCase
{
    const char* name;
    size_t sent;
    bool sendLength;
    long long announced;
    size_t cutAfter;
    juce::int64 expected;
    const char* error;
    juce::int64 maxOnDisk;
};

class DownloadFailure : public ConnectionTest, public ::testing::WithParamInterface<DownloadCase>
{
};

TEST_P(DownloadFailure, StopsWithItsReasonAndNeverWritesPastTheSignedSize)
{
    const auto& c = GetParam();
    auto reply = TestHttpServer::answer(200, bodyOf(c.sent));
    reply.sendLength = c.sendLength;
    reply.announcedLength = c.announced;
    reply.cutAfter = c.cutAfter;
    server.route("/installer", reply);

    EXPECT_EQ(download("/installer", c.expected).error, c.error);
    // getSize gives 0 for a file that does not exist, so a bound of 0 holds whether the file is
    // empty or was never created.
    EXPECT_LE(file.getSize(), c.maxOnDisk);
}

// Used as cutAfter in rows whose body goes out whole, since no body is as long as npos.
constexpr auto all = std::string::npos;

// Progress is judged against the expected size, not the announced one. ShorterThanSigned is a
// complete reply of 1000 bytes with a matching length, yet it fails as 1000 of 4000.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailure,
    ::testing::Values(
        // Without a length the surplus is only seen while reading, and never reaches the disk.
        DownloadCase{"LongerThanSigned", 300000, false, -1, all, 100000,
                     "the download is larger than the update list says", 100000},
        // An announced surplus is refused before a byte is written.
        DownloadCase{"AnnouncedLongerThanSigned", 300000, true, -1, all, 100000,
                     "the download is larger than the update list says", 0},
        DownloadCase{"ClosesEarly", 100000, true, -1, 30000, 100000,
                     "the download stopped part way (30000 of 100000 bytes)", 30000},
        DownloadCase{"ClosesEarlyUnannounced", 100000, false, -1, 30000, 100000,
                     "the download stopped part way (30000 of 100000 bytes)", 30000},
        DownloadCase{"ShorterThanSigned", 1000, true, -1, all, 4000,
                     "the download stopped part way (1000 of 4000 bytes)", 1000}),
    [](const auto& p) { return std::string(p.param.name); });

// Calls the connection directly because the fixture's helper always lets the transfer continue. A
// refusal from the callback marks the whole connection as cancelled, not just this transfer.
TEST_F(ConnectionTest, ProgressCanStopADownload)
{
    server.route("/installer", TestHttpServer::answer(200, bodyOf(300000)));
    const auto got =
        connection.download(url("/installer"), file, 300000, [](juce::int64) { return false; });
    EXPECT_EQ(got.error, "cancelled");
    EXPECT_TRUE(connection.isCancelled());
}

TEST_F(ConnectionTest, AFolderThatCannotBeWrittenIsNamed)
{
    server.route("/installer", TestHttpServer::answer(200, "abc"));
    // Never created, so opening the target fails. The error names this folder and not the file
    // inside it.
    const auto missing = folder.getChildFile("missing");
    const auto got = connection.download(url("/installer"), missing.getChildFile("a.pkg"), 3, {});
    EXPECT_EQ(got.error, "could not write to " + missing.getFullPathName());
}

// An error status is noticed before the target file is created, so nothing is left to clean up.
TEST_F(ConnectionTest, AFailedOpenLeavesNoFile)
{
    const auto got = download("/missing", 10);
    EXPECT_EQ(got.error, "the update server answered 404");
    EXPECT_FALSE(file.exists());
}

} // namespace
} // namespace qelmora::update
