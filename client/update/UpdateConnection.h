#pragma once

// HTTP transfers of the update checker: the manifest into memory, an installer onto the disk.
//
// Threads: a Connection belongs to one worker; only cancel() may be called from elsewhere
// (the message thread, to stop a job).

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

} // namespace qelmora::update
