#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's design tokens: colours, sizes and fonts, with built-in defaults that a unit's
// theme text may override. The editor builds one theme, loads the embedded typefaces into it and
// hands it to the look-and-feel, which keeps a copy; every drawing part reads that copy.
//
// Fonts: the embedded faces are held as the typefaces that loading them returned, and fonts are
// made from those typefaces. They are never asked for by family name: each platform names fonts
// loaded from memory in its own way, and a name lookup that misses silently draws a system face.
// For the same reason a font from `font` must not be restyled (`boldened`, `withStyle`): that
// drops the typeface and looks it up by name again. Ask `font` for the bold face instead.
namespace qelmora::hw
{
// The size tokens the editor's geometry reads, unscaled editor pixels. Always positive: the
// reader keeps the default for a value that is not.
struct EditorSizes
{
    float windowWidth = 1200.0f;
    float sideMargin = 24.0f;
    float menuBarHeight = 52.0f;
    float gapBarUnit = 18.0f;
    float gapUnitDisplay = 14.0f;
    float earWidth = 40.0f;
    float infoBarHeight = 26.0f;
    float infoBarGap = 14.0f;
};

struct Theme : EditorSizes
{
    // Colour tokens, ARGB.
    juce::Colour window{0xff16181b};
    juce::Colour menuBar{0xff191b1f};
    juce::Colour menuBarEdge{0xff0b0c0e};
    juce::Colour ink{0xfff4f6f8};
    juce::Colour inkDim{0xff8a929c};
    juce::Colour keyInk{0xffcdd3d9};
    juce::Colour key{0xff26292e};
    juce::Colour keyHover{0xff30343a};
    juce::Colour accent{0xffe9b44c};
    juce::Colour onAccent{0xff15171a};
    juce::Colour card{0xff1d1f23};
    juce::Colour cardEdge{0xff3a3d44};
    juce::Colour cardInk{0xffeceae4};
    juce::Colour cardInkDim{0xff8f8c85};
    juce::Colour rule{0xff34363c};
    juce::Colour displayBezel{0xff050607};
    juce::Colour displayGlass{0xff0d1013};
    juce::Colour displayGrid{0x21ffffff};
    juce::Colour displayInk{0xff7d8690};
    juce::Colour displayValue{0xffe8ecef};
    juce::Colour traceA{0xffe9b44c};
    juce::Colour traceB{0xff7e93a8};
    juce::Colour traceC{0xffe8ecef};
    juce::Colour overRed{0xffff5a4f};
    juce::Colour learn{0xffffa726};
    juce::Colour panel{0xffb9bcbf};
    juce::Colour panelInk{0xff1d1e20};
    juce::Colour knobCap{0xff1b1b1c};
    juce::Colour knobPointer{0xfff2f0ea};

    // The other size tokens, as EditorSizes'.
    float displayHeight = 212.0f;
    float advancedHeight = 64.0f;
    float unitHeader = 30.0f;
    float gutter = 10.0f;
    float corner = 6.0f; // radius of buttons and keys
    float keyHeight = 28.0f;
    float fontSize = 13.0f;
    float smallFontSize = 9.5f;

    // A family that overrides the embedded faces when not empty.
    juce::String fontFamily;
    // The theme text's "bold" flag; `font` does not consult it.
    bool fontBold = true;
    // The embedded faces (DM Sans, Roboto Condensed); null until loadEmbeddedFaces. Shared with
    // every copy of the theme.
    juce::Typeface::Ptr sansRegular;
    juce::Typeface::Ptr sansBold;
    juce::Typeface::Ptr condensedRegular;
    juce::Typeface::Ptr condensedBold;
    // The family name under which badges ask for the condensed faces.
    juce::String condensedFamily;
    // Token names in the theme text that no token has: "colours.<name>" or "sizes.<name>".
    juce::StringArray unmatchedKeys;

    // The defaults overridden by a theme text (JSON: "colours", "sizes", "font"). Never throws:
    // text that is not JSON gives the defaults, unknown names go to unmatchedKeys.
    static Theme fromJson(const juce::String& json);

    // The token of that exact (case-sensitive) name, or null.
    juce::Colour* colour(const juce::String& name) noexcept;
    const juce::Colour* colour(const juce::String& name) const noexcept;
    float* size(const juce::String& name) noexcept;
    const float* size(const juce::String& name) const noexcept;

    // Loads the four compiled-in faces into the typeface slots and names the condensed family.
    // A face whose bytes are missing or unreadable leaves its slot null. Message thread.
    void loadEmbeddedFaces();

    // The editor's font at `height`: the override family when set, else the embedded sans face
    // (its bold face for `bold`, not emboldened again), else the platform's sans-serif.
    juce::Font font(float height, bool bold) const;
    // The condensed face at `height`, or `font(height, bold)` when it is not loaded.
    juce::Font condensedFont(float height, bool bold) const;
};
} // namespace qelmora::hw
