// Fuzzes the faceplate with layouts read from the input: whatever the layout says, the faceplate
// must build its controls, lay them out, paint (art, brand, placeholder, every control) and say
// its plate colour and ink without a crash, a hang or a framework assertion. The image loader
// serves small made-up images for every name but one, so both the art and the placeholder
// paths are reached and each run stays quick.

#include "client/hw/face/HwFaceplate.h"

#include "tests/support/FaceplateSession.h"
#include "tests/support/FuzzAssertions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
juce::Image madeUp(int w, int h, juce::Colour c)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.setGradientFill(
        juce::ColourGradient::vertical(c, 0.0f, c.darker(0.5f), static_cast<float>(h)));
    g.fillAll();
    return image;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qelmora::hw;

    // This thread is the message thread, as a host's would be.
    struct Session : qmtest::FaceplateSession
    {
        FaceSpec face;
        Session()
        {
            face = processor.unitSpec.face;
            const auto art = madeUp(200, 700, juce::Colour(0xff303236));
            const auto strip = madeUp(16, 128, juce::Colour(0xffc04040));
            face.image = [art, strip](const juce::String& name)
            {
                if (name == "missing.png")
                    return juce::Image();
                return name.startsWith("art") ? art : strip;
            };

            // The desktop and one paint of the unit's own faceplate now, so that the framework's
            // singletons and caches (glyphs, images) and their leak counters exist before this
            // session is complete, and so go after it at exit, not before.
            juce::Desktop::getInstance();
            Faceplate warm(processor, host, look, face,
                           FaceLayout::parse(face.controlsJson, ids, face.bindings));
            warm.setBounds(0, 0, 159, 556);
            (void)warm.createComponentSnapshot(warm.getLocalBounds(), true, 1.0f);
        }
    };
    static Session session;

    const auto* chars = reinterpret_cast<const char*>(data);
    if (size < 1 || size > (1 << 16) || std::memchr(data, 0, size) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(chars, static_cast<int>(size)))
        return 0;

    const auto layout = FaceLayout::parse(juce::String::fromUTF8(chars, static_cast<int>(size)),
                                          session.ids, session.face.bindings);
    session.host.learnMode = (size & 1) != 0;
    session.host.armed = (size & 2) != 0 ? "hfGain" : "";

    Faceplate plate(session.processor, session.host, session.look, session.face, layout);
    plate.setBounds(0, 0, 159, 556);
    const auto shot = plate.createComponentSnapshot(plate.getLocalBounds(), true, 1.0f);
    if (shot.getWidth() != 159)
        __builtin_trap();
    (void)plate.finish();
    for (const auto& zone : layout.brandZones)
        (void)plate.inkFor(zone.rect);
    UiFeed feed;
    MeterFrame frame{};
    frame.numSamples = 32;
    frame.outMeanSquare = 0.01f;
    feed.frames = &frame;
    feed.numFrames = 1;
    feed.dt = 0.03f;
    plate.feed(feed);
    return 0;
}
