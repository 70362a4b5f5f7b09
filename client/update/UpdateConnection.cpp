/*
 * Fetches a small reply into memory or a file of known size onto disk, blocking the calling
 * thread, while another thread may call cancel(). get() and download() both begin with open(),
 * which checks the address, connects and leaves a stream only for status 200; they read it and
 * close it again. The lock guards the stream pointer shared with cancel(). The cancelled flag is
 * tested between chunks and nothing here clears it, so a cancelled connection fetches nothing
 * more. An empty error in Got means success.
 */
#include "client/update/UpdateConnection.h"

#include <vector>

namespace qelmora::update
{
namespace
{

const juce::String cancelledText = "cancelled";
const juce::String noAnswerText = "no answer from the update server (are you online?)";
const juce::String notHttpsText = "the update address is not https";
const juce::String tooLargeText = "the reply was too large";
const juce::String replyCutText = "the reply stopped part way";
const juce::String largerText = "the download is larger than the update list says";
const juce::String diskFullText = "could not write the download (is the disk full?)";

} // namespace

Connection::Connection(AddressPolicy policyIn) : policy(policyIn) {}

Connection::~Connection()
{
    closeStream();
}

void Connection::cancel()
{
    // Set before the lock is taken, which closes the gap with open(). If the stream is not stored
    // yet, open() sees the flag when it stores it; if it is, the call below reaches it.
    cancelled = true;
    const juce::ScopedLock held(lock);
    if (stream != nullptr)
        stream->cancel();
}

void Connection::closeStream()
{
    std::unique_ptr<juce::WebInputStream> closing;
    {
        const juce::ScopedLock held(lock);
        // Only the move happens under the lock. The stream is destroyed as the function ends,
        // after the lock is released, so a slow close does not hold up cancel().
        closing = std::move(stream);
    }
}

bool Connection::open(const juce::String& url, const juce::String& extraHeaders, Got& got)
{
    got.status = 0;
    if (cancelled)
    {
        got.error = cancelledText;
        return false;
    }
    if (!urlAllowedForManifest(url, policy))
    {
        got.error = notHttpsText;
        return false;
    }

    // Sent exactly as checked: a parsed URL would re-encode its query.
    auto fresh =
        std::make_unique<juce::WebInputStream>(juce::URL::createWithoutParsing(url), false);
    // No redirect is followed, so the address checked is the only one contacted. A 302 comes back
    // as a status and is reported as an error.
    fresh->withConnectionTimeout(connectTimeoutMs).withNumRedirectsToFollow(0);
    if (extraHeaders.isNotEmpty())
        fresh->withExtraHeaders(extraHeaders);

    juce::WebInputStream* opening = nullptr;
    {
        const juce::ScopedLock held(lock);
        stream = std::move(fresh);
        opening = stream.get();
        if (cancelled)
            opening->cancel();
    }

    // Outside the lock, so that cancel() can reach a blocked connect. Only this thread ever
    // deletes the stream, so `opening` stays valid.
    if (opening->connect(nullptr))
    {
        // A stream error after a status line is a reply cut short, which the reading reports;
        // only an error before it means the server never answered.
        got.status = juce::jmax(0, opening->getStatusCode());
        if (cancelled)
            got.error = cancelledText;
        else if (got.status == 0)
            got.error = noAnswerText;
        else if (got.status != 200)
            got.error = "the update server answered " + juce::String(got.status);
    }
    else
    {
        got.status = 0;
        got.error = cancelled ? cancelledText : noAnswerText;
    }

    if (got.error.isEmpty())
        return true;
    closeStream();
    return false;
}

Connection::Got Connection::get(const juce::String& url, int maxBytes)
{
    Got got;
    if (!open(url, "Cache-Control: no-cache\r\n", got))
        return got;

    // A negative maximum becomes 0; cast directly to size_t it would turn into a huge limit.
    const auto limit = static_cast<size_t>(juce::jmax(0, maxBytes));
    auto* reading = stream.get();
    // Negative when the server gives no length, in which case the size test inside the loop is
    // what stops a reply that is too large.
    const auto announced = reading->getTotalLength();

    if (announced > static_cast<juce::int64>(limit))
        got.error = tooLargeText;
    else
    {
        std::vector<char> chunk(replyChunkBytes);
        while (!cancelled)
        {
            const int n = reading->read(chunk.data(), replyChunkBytes);
            // Both the end of the reply and a failed read land here; the test for a cut reply
            // tells them apart.
            if (n <= 0)
                break;
            got.body.append(chunk.data(), static_cast<size_t>(n));
            if (got.body.getSize() > limit)
            {
                got.error = tooLargeText;
                break;
            }
        }

        // A cut reply must not pass for a short one: it would only be refused later as a
        // manifest that cannot be verified.
        const bool cut =
            reading->isError() ||
            (announced >= 0 && static_cast<juce::int64>(got.body.getSize()) != announced);
        // With 500 bytes announced and 300 received the reply counts as cut. An earlier, more
        // exact error is kept.
        if (got.error.isEmpty() && !cancelled && cut)
            got.error = replyCutText;
    }

    closeStream();
    if (cancelled)
        got.error = cancelledText;
    // A caller never gets part of a body along with an error.
    if (got.error.isNotEmpty())
        got.body.reset();
    return got;
}

Connection::Got Connection::download(const juce::String& url, const juce::File& file,
                                     juce::int64 expectedSize,
                                     const std::function<bool(juce::int64)>& progress)
{
    Got got;
    if (!open(url, {}, got))
        return got;

    auto* reading = stream.get();
    juce::int64 total = 0;
    bool streamError = false;

    if (file.exists())
        file.deleteFile();
    // An old file that stayed would be appended to.
    std::unique_ptr<juce::FileOutputStream> out;
    if (!file.exists())
        out = std::make_unique<juce::FileOutputStream>(file, fileBufferBytes);

    // An unknown length is negative and passes this test; the loop then keeps count itself.
    if (out == nullptr || !out->openedOk())
        got.error = "could not write to " + file.getParentDirectory().getFullPathName();
    else if (reading->getTotalLength() > expectedSize)
        got.error = largerText;
    else
    {
        std::vector<char> chunk(downloadChunkBytes);
        while (!cancelled)
        {
            const int n = reading->read(chunk.data(), downloadChunkBytes);
            if (n <= 0)
                break;
            // Tested before the write, so the file never grows past expectedSize. With 1000
            // expected and 900 written, a chunk of 200 is refused and total stays 900.
            if (total + n > expectedSize)
            {
                got.error = largerText;
                break;
            }
            total += n;
            if (!out->write(chunk.data(), static_cast<size_t>(n)))
            {
                got.error = diskFullText;
                break;
            }
            // A callback that returns false has the same lasting effect as cancel().
            if (progress && !progress(total))
                cancelled = true;
        }
        // Read now, because closeStream() below deletes the object this points to.
        streamError = reading->isError();

        // Writes are buffered, so a full disk may show only here; the status is therefore asked
        // after the flush.
        out->flush();
        if (got.error.isEmpty() && out->getStatus().failed())
            got.error = diskFullText;
    }

    closeStream();
    // A cancel outranks other errors. Otherwise the count must match exactly: 700 of 1000 bytes is
    // a failure even if the stream ended without an error. The partial file is left for the caller
    // to remove.
    if (cancelled)
        got.error = cancelledText;
    else if (got.error.isEmpty() && (total != expectedSize || streamError))
        got.error = "the download stopped part way (" + juce::String(total) + " of " +
                    juce::String(expectedSize) + " bytes)";
    return got;
}

} // namespace qelmora::update
