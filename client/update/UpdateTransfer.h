#pragma once

// Everything the update checker does on the network and the disk: HTTP transfers, the hash of
// a download, the private download area and the start of a verified installer.
//
// Threads: a Connection belongs to one worker; only cancel() may be called from elsewhere
// (the message thread, to stop a job). The file functions run on the worker;
// launchInstaller() runs on the message thread.

#include "client/update/UpdateManifest.h"
#include "client/update/UpdatePolicy.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace qelmora::update
{

class Connection
{
public:
    struct Got
    {
        int status = 0; // the HTTP status; 0 when no answer came
        juce::MemoryBlock body;
        juce::String error; // a short lower-case reason; empty on success
    };

    static constexpr int connectTimeoutMs = 20000;
    static constexpr int replyChunkBytes = 16384;
    static constexpr int downloadChunkBytes = 65536;
    static constexpr int fileBufferBytes = 16384;

    explicit Connection(AddressPolicy policy = {});
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // True with the stream left open when the server answered 200. The address is checked
    // against the policy before anything goes out; redirects are never followed.
    bool open(const juce::String& url, const juce::String& extraHeaders, Got& got);

    // The whole reply into `body`, refused above `maxBytes`.
    Got get(const juce::String& url, int maxBytes);

    // The reply into `file`, never more than `expectedSize` bytes of it; `progress` gets the
    // running total after each chunk on disk and stops the transfer by returning false.
    Got download(const juce::String& url, const juce::File& file, juce::int64 expectedSize,
                 const std::function<bool(juce::int64)>& progress);

    // Any thread: ends a blocked connect or read promptly; every later operation gives
    // "cancelled".
    void cancel();

    bool isCancelled() const { return cancelled.load(); }
    const std::atomic<bool>& cancelFlag() const { return cancelled; }

private:
    void closeStream();

    const AddressPolicy policy;
    juce::CriticalSection lock; // guards `stream` between the worker and cancel()
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled{false};
};

// Lower-case hexadecimal SHA-256 of a regular file, read in chunks; empty text when it cannot
// be read, is a link or not a regular file, or `cancelled` is set meanwhile.
juce::String sha256Of(const juce::File& file, const std::atomic<bool>* cancelled = nullptr);

// True when the file is a regular file with exactly the installer's size and checksum, both
// taken from one open of it.
bool downloadMatches(const juce::File& file, const Installer& installer,
                     const std::atomic<bool>* cancelled = nullptr);

// The folder holding downloads, created on demand and readable and writable by this user
// only; an invalid File when that cannot be ensured.
juce::File downloadArea();

// A new, private folder in the download area for one download of `productId`; an invalid File
// when it cannot be made.
juce::File makeDownloadFolder(const juce::String& productId);

// Deletes earlier download folders of `productId` (and only those), following no links.
void removeOldDownloads(const juce::String& productId);

juce::String installerFileName(const juce::String& productId, const Version& version,
                               const juce::String& platform);

// Empty text when the installer (or, on Linux, the folder holding it) was opened; else the
// reason.
juce::String launchInstaller(const juce::File& file);

namespace core_detail
{

constexpr int downloadFolderRandomBytes = 8;

bool prepareDownloadArea(const juce::File& area);
juce::File makeDownloadFolderIn(const juce::File& area, const juce::String& productId);
void removeOldDownloadsIn(const juce::File& area, const juce::String& productId);
bool isDownloadFolderName(const juce::String& name, const juce::String& productId);

// Starts an absolute program with an argument list (never a shell). A start counts when the
// program is still running after `waitMs` or has ended with exit code 0.
bool startProgram(const juce::StringArray& arguments, int waitMs);

} // namespace core_detail

} // namespace qelmora::update
