// qm_artgen <repository root> [what...]
//
// Draws the faceplate art, the knob and switch strips, the maker's marks and the README picture,
// and writes them into resources/ and docs/. The printed scales come from resources/controls.json,
// so art and layout cannot drift apart. The same inputs give byte-identical files.

#include "Art.h"

#include <iostream>

namespace
{
// Returns null when the file cannot be read; main tests all four faces together before anything is
// drawn.
juce::Typeface::Ptr loadFace(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

// Reports each file and its pixel size on standard output, and hands the result back so main can
// fold it into the exit code.
bool write(const artgen::Canvas& canvas, const juce::File& file, bool alpha)
{
    const auto ok = artgen::writePng(canvas, file, alpha);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << canvas.width()
              << " x " << canvas.height() << ")\n";
    return ok;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: qm_artgen <repository root> [knobs|switches|panel|brand|sheet]...\n";
        return 2;
    }

    // An absolute argument is taken as it is, and a relative one is resolved against the working
    // directory.
    const juce::File root(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto resources = root.getChildFile("resources");
    juce::StringArray only;
    for (int i = 2; i < argc; ++i)
        only.add(argv[i]);
    // With no names after the root, everything is wanted.
    const auto wanted = [&only](const char* what) { return only.isEmpty() || only.contains(what); };

    artgen::Layout layout;
    const auto problem =
        artgen::Layout::read(resources.getChildFile("controls.json").loadFileAsString(), layout);
    // An empty string means the layout was read; any other text is the reason it was not.
    if (problem.isNotEmpty())
    {
        std::cerr << "controls.json: " << problem << "\n";
        return 1;
    }

    const auto fontDir = resources.getChildFile("fonts");
    artgen::Fonts fonts{loadFace(fontDir.getChildFile("DMSans-Regular.ttf")),
                        loadFace(fontDir.getChildFile("DMSans-Bold.ttf")),
                        loadFace(fontDir.getChildFile("RobotoCondensed-Regular.ttf")),
                        loadFace(fontDir.getChildFile("RobotoCondensed-Bold.ttf"))};
    if (fonts.sansRegular == nullptr || fonts.sansBold == nullptr ||
        fonts.condensedRegular == nullptr || fonts.condensedBold == nullptr)
    {
        std::cerr << "the fonts under resources/fonts could not be loaded\n";
        return 1;
    }

    bool ok = true;

    // Holds one canvas per entry of layout.strips, in the same order.
    std::vector<artgen::Canvas> knobStrips;
    for (const auto& [name, strip] : layout.strips)
    {
        const artgen::Knob* user = nullptr;
        // The first knob that uses the strip's image decides the body radius and cap colour for
        // the whole strip, so knobs sharing an image also share its look.
        for (const auto& k : layout.knobs)
            if (k.strip.image == strip.image && user == nullptr)
                user = &k;
        if (user == nullptr)
        {
            // A strip no knob uses still gets an empty canvas; skipping it would shift the index
            // of every later strip.
            knobStrips.emplace_back();
            continue;
        }
        // Drawn even when knobs were not asked for, because the contact sheet takes all the
        // strips.
        knobStrips.push_back(artgen::knobStrip(strip, user->radius, artgen::bandColour(user->id)));
        // The write stands before "&& ok" so that it still runs after an earlier failure. The
        // other order would short-circuit and leave the remaining files unwritten.
        if (wanted("knobs"))
            ok = write(knobStrips.back(), resources.getChildFile(strip.fileName()), true) && ok;
    }

    std::vector<artgen::Canvas> switchStrips;
    for (const auto& s : layout.switches)
    {
        // One strip per switch, in layout order, again drawn whether or not it is written.
        switchStrips.push_back(artgen::switchStrip(s.frames, artgen::switchLight(s.id)));
        if (wanted("switches"))
            ok =
                write(switchStrips.back(), resources.getChildFile(s.frames.fileName()), true) && ok;
    }

    // The panel is also an input of the contact sheet, so it is drawn unconditionally.
    const auto art = artgen::panelArt(layout, fonts);
    if (wanted("panel"))
        ok = write(art, resources.getChildFile(layout.artFile), false) && ok;

    // The light pair is shared by the brand files and the contact sheet; the dark wordmark is
    // needed only as a file.
    const artgen::Marks light{artgen::wordmark(fonts, juce::Colour(0xfff4f5f6)),
                              artgen::mark(juce::Colour(0xfff4f5f6), juce::Colour(0xff2fb58c))};
    if (wanted("brand"))
    {
        const auto brand = resources.getChildFile("brand");
        ok = write(light.wordmark, brand.getChildFile("qelmora-wordmark-white.png"), true) && ok;
        ok = write(artgen::wordmark(fonts, juce::Colour(0xff141517)),
                   brand.getChildFile("qelmora-wordmark-black.png"), true) &&
             ok;
        ok = write(light.mark, brand.getChildFile("qelmora-mark.png"), true) && ok;
    }

    if (wanted("sheet"))
        ok = write(artgen::contactSheet(layout, art, knobStrips, switchStrips, light, fonts),
                   root.getChildFile("docs").getChildFile("faceplate.png"), false) &&
             ok;

    // A single failed write makes the exit code 1, though the other files have been written.
    return ok ? 0 : 1;
}
