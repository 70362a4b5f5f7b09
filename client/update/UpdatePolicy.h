#pragma once

// Which addresses the update checker may fetch. Pure text rules, no network; callable from any
// thread.

#include <juce_core/juce_core.h>

namespace qelmora::update
{

// The program only ever uses the default policy: https on port 443. A policy that also admits
// plain http to a server on this computer exists for tests alone: it can only be made through
// AddressPolicyForTests, which is defined under tests/ and nowhere in the program.
class AddressPolicy
{
public:
    AddressPolicy() = default;

    bool allowsLocal() const { return allowLocal; }

private:
    friend struct AddressPolicyForTests;
    explicit AddressPolicy(bool allowLocalIn) : allowLocal(allowLocalIn) {}

    bool allowLocal = false;
};

// True for an https address on one of `hosts` (exact, lower case), or, under a test policy, an
// http address on 127.0.0.1 or localhost.
bool urlAllowed(const juce::String& url, const juce::StringArray& hosts,
                const AddressPolicy& policy = {});

// The same rules with the address's own host as the only allowed host: what is left is https,
// a well-formed authority and port 443.
bool urlAllowedForManifest(const juce::String& url, const AddressPolicy& policy = {});

} // namespace qelmora::update
