// An LV2 binary that stands in for the built plug-in inside another host and writes down every
// patch message between the two: what the host sends the plug-in, and what the plug-in tells the
// host. Everything else is the real plug-in's own (its descriptor, handle and state interface).
//
// QM_LV2_SPY_TARGET   the real plug-in binary
// QM_LV2_SPY_BUNDLE   the real bundle, handed to the plug-in in place of the spy's
// QM_LV2_SPY_LOG      the log, appended to: "host set URI VALUE", "host get", "plugin set URI
// VALUE" QM_LV2_SPY_PORTS    the indices of the plug-in's atom input and output ports and of its
// first
//                     audio input and output, "ATOM_IN,ATOM_OUT,AUDIO_IN,AUDIO_OUT"
//
// A run whose output the host gave no room is run into a buffer of the spy's, so that what the
// plug-in sent is still seen; the host's buffer is left as it was, as the plug-in would have left
// it, and the messages are logged as "lost". Each run with sound in its input logs
// "sound IN_DB OUT_DB RISES FRAMES RATE" (the first channel's RMS levels, and the rising zero
// crossings of its input, from which the input's frequency is told).
//
// The log is written from the audio thread: this is a test tool, not a plug-in.

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
struct Instance
{
    LV2_Handle handle = nullptr;
    const LV2_Atom_Sequence* in = nullptr;
    LV2_Atom_Sequence* out = nullptr;
    const float* audioIn = nullptr;
    const float* audioOut = nullptr;
    double rate = 0.0;
    float lastIn = 0.0f;
};

struct Spy
{
    const LV2_Descriptor* real = nullptr;
    LV2_Descriptor descriptor{};
    std::FILE* log = nullptr;
    uint32_t inPort = UINT32_MAX;
    uint32_t outPort = UINT32_MAX;
    uint32_t audioInPort = UINT32_MAX;
    uint32_t audioOutPort = UINT32_MAX;
    alignas(8) std::array<uint8_t, 1 << 16> roomy{};
    LV2_URID_Unmap* unmap = nullptr;
    LV2_URID patchSet = 0, patchGet = 0, patchProperty = 0, patchValue = 0;
    LV2_URID atomObject = 0, atomBlank = 0, atomUrid = 0, atomFloat = 0;
    std::mutex lock; // instances come and go on the host's message thread
    std::array<Instance, 16> instances{};
};

Spy& spy()
{
    static Spy s;
    return s;
}

Instance* find(LV2_Handle handle)
{
    for (auto& i : spy().instances)
        if (i.handle == handle)
            return &i;
    return nullptr;
}

void write(const char* from, const LV2_Atom_Sequence* seq, const char* suffix = "")
{
    auto& s = spy();
    if (seq == nullptr || s.log == nullptr || seq->atom.type == 0)
        return;
    LV2_ATOM_SEQUENCE_FOREACH(seq, ev)
    {
        if (ev->body.type != s.atomObject && ev->body.type != s.atomBlank)
            continue;
        const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
        if (obj->body.otype == s.patchGet)
        {
            std::fprintf(s.log, "%s get%s\n", from, suffix);
            continue;
        }
        if (obj->body.otype != s.patchSet)
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(obj, s.patchProperty, &property, s.patchValue, &value, 0);
        const char* uri = "?";
        if (property != nullptr && property->type == s.atomUrid && s.unmap != nullptr)
            if (const char* u = s.unmap->unmap(
                    s.unmap->handle, reinterpret_cast<const LV2_Atom_URID*>(property)->body))
                uri = u;
        if (value != nullptr && value->type == s.atomFloat)
            std::fprintf(s.log, "%s set %s %.9g%s\n", from, uri,
                         static_cast<double>(reinterpret_cast<const LV2_Atom_Float*>(value)->body),
                         suffix);
        else
            std::fprintf(s.log, "%s set %s (not a float)%s\n", from, uri, suffix);
    }
    std::fflush(s.log);
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle,
                       const LV2_Feature* const* features)
{
    auto& s = spy();
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
    {
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
        {
            auto* map = static_cast<LV2_URID_Map*>((*f)->data);
            const auto m = [map](const char* uri) { return map->map(map->handle, uri); };
            s.patchSet = m(LV2_PATCH__Set);
            s.patchGet = m(LV2_PATCH__Get);
            s.patchProperty = m(LV2_PATCH__property);
            s.patchValue = m(LV2_PATCH__value);
            s.atomObject = m(LV2_ATOM__Object);
            s.atomBlank = m(LV2_ATOM__Blank);
            s.atomUrid = m(LV2_ATOM__URID);
            s.atomFloat = m(LV2_ATOM__Float);
        }
        else if (std::strcmp((*f)->URI, LV2_URID__unmap) == 0)
        {
            s.unmap = static_cast<LV2_URID_Unmap*>((*f)->data);
        }
    }
    const char* realBundle = std::getenv("QM_LV2_SPY_BUNDLE");
    LV2_Handle h =
        s.real->instantiate(s.real, rate, realBundle != nullptr ? realBundle : bundle, features);
    if (h != nullptr)
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (auto* slot = find(nullptr))
        {
            slot->handle = h;
            slot->rate = rate;
        }
    }
    if (s.log != nullptr)
    {
        std::fprintf(s.log, "instantiated\n");
        std::fflush(s.log);
    }
    return h;
}

void connectPort(LV2_Handle h, uint32_t port, void* data)
{
    auto& s = spy();
    if (auto* i = find(h))
    {
        if (port == s.inPort)
            i->in = static_cast<const LV2_Atom_Sequence*>(data);
        else if (port == s.outPort)
            i->out = static_cast<LV2_Atom_Sequence*>(data);
        else if (port == s.audioInPort)
            i->audioIn = static_cast<const float*>(data);
        else if (port == s.audioOutPort)
            i->audioOut = static_cast<const float*>(data);
    }
    s.real->connect_port(h, port, data);
}

// Copies the whole events of `from` that fit into `to` (a buffer of `capacity` bytes, header
// included) and logs each as delivered or lost.
void deliver(const LV2_Atom_Sequence* from, LV2_Atom_Sequence* to, uint32_t capacity)
{
    const bool header = to != nullptr && capacity >= sizeof(LV2_Atom_Sequence);
    char lost[64];
    std::snprintf(lost, sizeof lost, " lost (the host's buffer held %u bytes)", capacity);
    uint32_t used = sizeof(LV2_Atom_Sequence);
    if (header)
    {
        to->atom.type = from->atom.type;
        to->body = from->body;
        to->atom.size = sizeof(LV2_Atom_Sequence_Body);
    }
    if (from->atom.type == 0)
        return;
    LV2_ATOM_SEQUENCE_FOREACH(from, ev)
    {
        const uint32_t size =
            lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + ev->body.size);
        alignas(8) std::array<uint8_t, 1024> buffer{};
        const bool fits = header && used + size <= capacity;
        if (fits)
        {
            std::memcpy(reinterpret_cast<uint8_t*>(to) + used, ev, size);
            used += size;
            to->atom.size = used - static_cast<uint32_t>(sizeof(LV2_Atom));
        }
        // One event at a time through the logger.
        if (size + sizeof(LV2_Atom_Sequence) <= buffer.size())
        {
            auto* single = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
            single->atom.type = from->atom.type;
            single->body = from->body;
            std::memcpy(buffer.data() + sizeof(LV2_Atom_Sequence), ev, size);
            single->atom.size = static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body)) + size;
            write("plugin", single, fits ? "" : lost);
        }
    }
}

double decibels(const float* x, uint32_t frames)
{
    double sum = 0.0;
    for (uint32_t n = 0; n < frames; ++n)
        sum += static_cast<double>(x[n]) * static_cast<double>(x[n]);
    return 10.0 * std::log10(sum / frames + 1e-30);
}

// Counted across runs, so that a crossing on a block's edge is counted once.
uint32_t rises(const float* x, uint32_t frames, float& last)
{
    uint32_t n = 0;
    for (uint32_t k = 0; k < frames; ++k)
    {
        if (last < 0.0f && x[k] >= 0.0f)
            ++n;
        last = x[k];
    }
    return n;
}

void run(LV2_Handle h, uint32_t frames)
{
    auto& s = spy();
    auto* i = find(h);
    if (i == nullptr)
    {
        s.real->run(h, frames);
        return;
    }
    write("host", i->in);
    // Before the run: the host may run the plug-in in place.
    const bool sound = i->audioIn != nullptr && i->audioOut != nullptr && frames > 0;
    const double in = sound ? decibels(i->audioIn, frames) : -300.0;
    const uint32_t up = sound ? rises(i->audioIn, frames, i->lastIn) : 0;
    auto* hostOut = i->out;
    // The plug-in writes into a buffer of the spy's; the host is given what the framework's
    // forge would have left in the host's own buffer: the whole messages that fit its capacity
    // (the atom's size on entry), nothing if not even the sequence's header fits.
    const uint32_t capacity = hostOut != nullptr ? hostOut->atom.size : 0;
    auto* mine = reinterpret_cast<LV2_Atom_Sequence*>(s.roomy.data());
    mine->atom.type = 0;
    mine->atom.size = static_cast<uint32_t>(s.roomy.size());
    s.real->connect_port(h, s.outPort, mine);
    s.real->run(h, frames);
    s.real->connect_port(h, s.outPort, hostOut);
    deliver(mine, hostOut, capacity);
    if (sound && in > -120.0 && s.log != nullptr)
    {
        std::fprintf(s.log, "sound %.3f %.3f %u %u %.0f\n", in, decibels(i->audioOut, frames), up,
                     frames, i->rate);
        std::fflush(s.log);
    }
}

void cleanup(LV2_Handle h)
{
    auto& s = spy();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (auto* i = find(h))
            *i = Instance{};
    }
    s.real->cleanup(h);
}

bool load()
{
    auto& s = spy();
    if (s.real != nullptr)
        return true;
    const char* target = std::getenv("QM_LV2_SPY_TARGET");
    const char* logPath = std::getenv("QM_LV2_SPY_LOG");
    const char* ports = std::getenv("QM_LV2_SPY_PORTS");
    if (target == nullptr || logPath == nullptr || ports == nullptr ||
        std::sscanf(ports, "%u,%u,%u,%u", &s.inPort, &s.outPort, &s.audioInPort, &s.audioOutPort) !=
            4)
    {
        std::fprintf(stderr,
                     "LV2 spy: set QM_LV2_SPY_TARGET, QM_LV2_SPY_LOG and QM_LV2_SPY_PORTS\n");
        return false;
    }
    void* lib = dlopen(target, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
    {
        std::fprintf(stderr, "LV2 spy: %s\n", dlerror());
        return false;
    }
    using Entry = const LV2_Descriptor* (*)(uint32_t);
    auto entry = reinterpret_cast<Entry>(dlsym(lib, "lv2_descriptor"));
    s.real = entry != nullptr ? entry(0) : nullptr;
    if (s.real == nullptr)
        return false;
    s.log = std::fopen(logPath, "a");
    s.descriptor = *s.real;
    s.descriptor.instantiate = instantiate;
    s.descriptor.connect_port = connectPort;
    s.descriptor.run = run;
    s.descriptor.cleanup = cleanup;
    return true;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0 || !load())
        return nullptr;
    return &spy().descriptor;
}
