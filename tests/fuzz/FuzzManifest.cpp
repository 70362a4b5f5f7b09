// Fuzzes the reading of update manifests. The first input byte picks what the rest is:
// even, the manifest text as a server would send it; odd, a payload that is signed here with
// a fixed key, so that the checks behind the signature are reached as well. Every result must
// be consistent: a refusal with its reason and nothing else, or content that passed each test.

#include "client/update/UpdateManifest.h"

#include "tests/support/UpdateTestSupport.h"
#include "tests/support/FuzzAssertions.h"

#include <clocale>
#include <cstddef>
#include <cstdint>

// Hosts mostly run under a UTF-8 locale, where the reader also skips the Unicode spaces.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qelmora::update;

    static const auto key = fixtures::keyPairFromSeed(0x42);
    if (size == 0)
        return 0;

    const auto text =
        (data[0] & 1) == 0
            ? manifestText(juce::MemoryBlock(data + 1, size - 1))
            : fixtures::signedManifest(std::vector<uint8_t>(data + 1, data + size), key);
    if (!fixtures::openedIsConsistent(openManifest(text, key.publicKey)))
        __builtin_trap();
    return 0;
}
