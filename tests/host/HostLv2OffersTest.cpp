// What an LV2 host must give the built LV2 for it to start, tried through the bundle's own entry
// point the way a host calls it. The README's list of what a host must provide rests on this.

// The Windows build has no LV2.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class UridMap
{
public:
    LV2_URID map(const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }

    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle h, const char* uri)
                         { return static_cast<UridMap*>(h)->map(uri); }};

private:
    std::vector<std::string> uris;
};

// One option as a host lays it out: the atom type it claims and the size it gives.
struct Option
{
    const char* key;
    const char* type;
    uint32_t size;
    int64_t value;
};

struct Offer
{
    const char* name;
    bool boundedBlockLength;
    bool options;
    std::vector<Option> given;
    bool starts;
};

const Option maxInt{LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 4, 4096};
const Option rate{LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, 4, 48000};

std::vector<Offer> offers()
{
    return {
        {"MaxBlockLengthAsInt", true, true, {maxInt, rate}, true},
        {"MaxBlockLengthAsLong",
         true,
         true,
         {{LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Long, 8, 4096}},
         true},
        {"NoMaxBlockLength", true, true, {rate}, false},
        {"NoOptions", true, false, {}, false},
        {"NoBoundedBlockLength", false, true, {maxInt}, false},
        // Audacity 3.2 gives its block lengths as atom:Int but 8 bytes long (the size of its own
        // counters), which the framework's wrapper does not read as a length.
        {"Audacity32",
         true,
         true,
         {{LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Int, 4, 8192},
          {LV2_BUF_SIZE__minBlockLength, LV2_ATOM__Int, 8, 1},
          {LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 8, 1048576},
          {LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, 8, 1048576},
          rate},
         false},
    };
}

const LV2_Descriptor* descriptor()
{
    const auto libraries =
        juce::File(QM_LV2_BUNDLE).findChildFiles(juce::File::findFiles, false, "*.so");
    if (libraries.size() != 1)
        return nullptr;
    // Kept loaded for the whole run, as the framework's hosting keeps it.
    auto* handle = dlopen(libraries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle, "lv2_descriptor"));
    return entry != nullptr ? entry(0) : nullptr;
}

class LV2Offers : public testing::TestWithParam<Offer>
{
};

TEST_P(LV2Offers, StartsOnlyWithWhatItRequires)
{
    const auto* d = descriptor();
    ASSERT_NE(d, nullptr);
    ASSERT_STREQ(d->URI, QM_LV2_URI);

    const auto& offer = GetParam();
    UridMap urids;
    // Every value has 8 bytes of storage, little end first as on the hosts' machines, so an
    // atom:Int given as 8 bytes holds the number as such a host stores it.
    std::vector<int64_t> values;
    values.reserve(offer.given.size());
    std::vector<LV2_Options_Option> options;
    for (const auto& o : offer.given)
    {
        values.push_back(o.value);
        auto* value = &values.back();
        if (o.type == std::string(LV2_ATOM__Float))
        {
            const auto f = static_cast<float>(o.value);
            std::memcpy(value, &f, sizeof(f));
        }
        options.push_back(
            {LV2_OPTIONS_INSTANCE, 0, urids.map(o.key), o.size, urids.map(o.type), value});
    }
    options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    const LV2_Feature map{LV2_URID__map, &urids.feature};
    const LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature opts{LV2_OPTIONS__options, options.data()};
    std::vector<const LV2_Feature*> features{&map};
    if (offer.boundedBlockLength)
        features.push_back(&bounded);
    if (offer.options)
        features.push_back(&opts);
    features.push_back(nullptr);

    const auto bundle = juce::File(QM_LV2_BUNDLE).getFullPathName() + "/";
    auto* instance = d->instantiate(d, 48000.0, bundle.toRawUTF8(), features.data());
    EXPECT_EQ(instance != nullptr, offer.starts);
    if (instance != nullptr)
        d->cleanup(instance);
}

INSTANTIATE_TEST_SUITE_P(Hosts, LV2Offers, testing::ValuesIn(offers()),
                         [](const testing::TestParamInfo<Offer>& p) { return p.param.name; });

} // namespace

#endif
