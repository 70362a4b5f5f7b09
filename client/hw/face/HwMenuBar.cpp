#include "client/hw/face/HwMenuBar.h"

#include <cmath>

namespace qelmora::hw
{
namespace
{
constexpr float logoHeight = 10.5f;
constexpr float titleGap = 26.0f;      // logo to title
constexpr float dividerOffset = 12.5f; // logo to divider
constexpr float dividerHeight = 26.0f;
constexpr float minPresetWidth = 150.0f;
constexpr float maxPresetWidth = 236.0f;
constexpr float leftGroupRest = 156.0f; // the left group less the preset key
constexpr float presetRoom = 206.0f;    // what the preset key leaves between title and "A"
constexpr float minGroupGap = 24.0f;    // title to left group, at least

constexpr float nameHeight = 18.5f, nameKerning = 0.075f;
constexpr float kindHeight = 7.4f, kindKerning = 0.3f;

const juce::Colour presetFill{0xff0a0b0d};
const juce::Colour lampOff{0xff3a3e44};

// The pulse of the MIDI lamp while learning: one cycle in 2 pi / 0.008 ms, about 785 ms.
constexpr double pulseRate = 0.008;

juce::String upper(const juce::String& s)
{
    return s.toUpperCase();
}

juce::PathStrokeType roundStroke(float width)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}
} // namespace

const juce::StringArray& MenuBar::keyNames()
{
    static const juce::StringArray names{"MENU", "SAVE", "PRESET",   "PREV", "NEXT",
                                         "A",    "B",    "COPY",     "UNDO", "REDO",
                                         "VIEW", "MIDI", "SETTINGS", "HELP"};
    return names;
}

MenuBar::MenuBar(const LookAndFeel& lookAndFeelToUse, juce::Image logoImage, juce::String modelName)
    : lookAndFeel(&lookAndFeelToUse), logo(std::move(logoImage)), model(std::move(modelName))
{
    keys = {
        {"MENU", "Menu: reset, preset files, MIDI learn, updates, manual", {}},
        {"SAVE", "Save preset", {}},
        {"PRESET", "Presets", {}},
        {"PREV", "Previous preset", {}},
        {"NEXT", "Next preset", {}},
        {"A", "Edit setting A", {}},
        {"B", "Edit setting B", {}},
        {"COPY", "A>B: copy setting A over setting B", {}},
        {"UNDO", "Undo (Ctrl+Z)", {}},
        {"REDO", "Redo (Ctrl+Shift+Z)", {}},
        {"VIEW", "Show / hide the display and advanced controls", {}},
        {"MIDI", "MIDI: learn, clear all (or right-click any control)", {}},
        {"SETTINGS", "Settings: window size, MIDI, notices, about", {}},
        {"HELP", "Manual", {}},
    };
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

MenuBar::~MenuBar() = default;

juce::Rectangle<float> MenuBar::keyArea(const juce::String& id) const
{
    for (const auto& key : keys)
        if (key.id == id)
            return key.area;
    return {};
}

juce::String MenuBar::keyAt(juce::Point<float> point) const
{
    for (const auto& key : keys)
        if (!key.area.isEmpty() && key.area.contains(point))
            return key.id;
    return {};
}

void MenuBar::resized()
{
    const auto& t = theme();
    const float barHeight = static_cast<float>(getHeight());
    const float keyHeight = std::min(barHeight - 10.0f, t.keyHeight);
    const float keyTop = (barHeight - keyHeight) / 2.0f;

    const float logoWidth = logo.isValid() && logo.getHeight() > 0
                                ? static_cast<float>(logo.getWidth()) * logoHeight /
                                      static_cast<float>(logo.getHeight())
                                : 0.0f;
    logoArea = {t.sideMargin, (barHeight - logoHeight) / 2.0f, logoWidth, logoHeight};

    const float nameWidth = t.font(nameHeight, true)
                                .withExtraKerningFactor(nameKerning)
                                .getStringWidthFloat(upper(model));
    const float kindWidth = kindLine.isEmpty() ? 0.0f
                                               : t.font(kindHeight, false)
                                                     .withExtraKerningFactor(kindKerning)
                                                     .getStringWidthFloat(upper(kindLine));
    titleArea = {logoArea.getRight() + titleGap, keyTop - 3.0f,
                 std::max(nameWidth, kindWidth) + 4.0f, keyHeight + 6.0f};

    auto place = [this, keyTop, keyHeight](const juce::String& id, float x, float width)
    {
        for (auto& key : keys)
            if (key.id == id)
                key.area = {x, keyTop, width, keyHeight};
    };

    // The right group, from the right edge leftwards: each key's width and the gap before the
    // next.
    struct Slot
    {
        const char* id;
        float width;
        float gap;
    };
    const Slot rightGroup[] = {{"HELP", 30, 4},  {"SETTINGS", 30, 20}, {"MIDI", 64, 10},
                               {"VIEW", 36, 20}, {"REDO", 34, 4},      {"UNDO", 34, 20},
                               {"COPY", 46, 4},  {"B", 34, 4},         {"A", 34, 0}};
    float right = static_cast<float>(getWidth()) - t.sideMargin;
    for (const auto& slot : rightGroup)
    {
        if (juce::String(slot.id) == "VIEW" && !hasDisplays)
        {
            // No view key, and no room taken for it.
            for (auto& key : keys)
                if (key.id == "VIEW")
                    key.area = {};
            continue;
        }
        right -= slot.width;
        place(slot.id, right, slot.width);
        right -= slot.gap;
    }

    // The left group, centred between the title and "A" where there is room.
    const float titleRight = titleArea.getRight();
    const float aLeft = keyArea("A").getX();
    const float presetWidth =
        juce::jlimit(minPresetWidth, maxPresetWidth, aLeft - titleRight - presetRoom);
    const float groupWidth = presetWidth + leftGroupRest;
    const float x =
        std::max(titleRight + minGroupGap, (titleRight + aLeft) / 2.0f - groupWidth / 2.0f);
    place("MENU", x, 34);
    place("SAVE", x + 38, 34);
    place("PRESET", x + 82, presetWidth);
    const float prev = x + 82 + presetWidth + 10;
    place("PREV", prev, 30);
    place("NEXT", prev + 34, 30);
}

void MenuBar::paint(juce::Graphics& g)
{
    const auto& t = theme();
    const auto bounds = getLocalBounds().toFloat();

    g.setGradientFill(juce::ColourGradient::vertical(t.menuBar, bounds.getY(),
                                                     t.menuBar.darker(0.45f), bounds.getBottom()));
    g.fillRect(bounds);
    g.setColour(t.menuBarEdge);
    g.fillRect(bounds.getX(), bounds.getBottom() - 1.0f, bounds.getWidth(), 1.0f);

    if (logo.isValid() && !logoArea.isEmpty())
    {
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(logo, logoArea, juce::RectanglePlacement::centred);
    }

    g.setColour(juce::Colours::white.withAlpha(0.14f));
    g.fillRect(logoArea.getRight() + dividerOffset, (bounds.getHeight() - dividerHeight) / 2.0f,
               1.0f, dividerHeight);

    const auto nameFont = t.font(nameHeight, true).withExtraKerningFactor(nameKerning);
    g.setColour(t.ink);
    g.setFont(nameFont);
    if (kindLine.isNotEmpty())
    {
        const auto nameBox = titleArea.withHeight(titleArea.getHeight() * 0.62f);
        g.drawText(upper(model), nameBox, juce::Justification::bottomLeft, false);
        const float kindTop = titleArea.getY() + titleArea.getHeight() * 0.66f;
        g.setColour(t.inkDim);
        g.setFont(t.font(kindHeight, false).withExtraKerningFactor(kindKerning));
        g.drawText(upper(kindLine), titleArea.withTop(kindTop), juce::Justification::topLeft,
                   false);
    }
    else
    {
        g.drawText(upper(model), titleArea, juce::Justification::centredLeft, false);
    }

    for (const auto& key : keys)
    {
        if (key.area.isEmpty())
            continue;
        const bool hovered = key.id == hoverKey;
        if (key.id == "PRESET")
            paintPresetKey(g, key, hovered);
        else
            paintKey(g, key, hovered);
    }
}

void MenuBar::paintPresetKey(juce::Graphics& g, const Key& key, bool hovered) const
{
    const auto& t = theme();
    const auto area = key.area;
    const auto banner = bannerText ? bannerText() : juce::String();

    g.setColour(presetFill);
    g.fillRoundedRectangle(area, t.corner);
    g.setColour(banner.isNotEmpty()
                    ? t.learn
                    : (hovered ? juce::Colours::white.withAlpha(0.18f) : juce::Colours::black));
    g.drawRoundedRectangle(area.reduced(0.5f), t.corner, 1.0f);

    auto textBox = area.reduced(12.0f, 0.0f);
    if (banner.isNotEmpty())
    {
        g.setColour(t.learn);
        g.setFont(t.font(9.5f, true).withExtraKerningFactor(0.06f));
        g.drawFittedText(banner, textBox.toNearestInt(), juce::Justification::centred, 1, 0.7f);
        return;
    }

    const auto caret = textBox.removeFromRight(std::min(textBox.getWidth(), 10.0f));
    const float cx = caret.getCentreX(), cy = caret.getCentreY();
    juce::Path caretPath;
    caretPath.startNewSubPath(cx - 3.5f, cy - 1.5f);
    caretPath.lineTo(cx, cy + 2.0f);
    caretPath.lineTo(cx + 3.5f, cy - 1.5f);
    g.setColour(t.keyInk.withMultipliedAlpha(0.7f));
    g.strokePath(caretPath, roundStroke(1.3f));

    const auto font = t.font(10.0f, true).withExtraKerningFactor(0.08f);
    const auto name = upper(presetName ? presetName() : juce::String());
    const juce::String separator(" / ");
    if (name.contains(separator))
    {
        // Category and name in ink, the separator dimmed: one line, cut at the box.
        juce::AttributedString runs;
        runs.setJustification(juce::Justification::centredLeft);
        runs.setWordWrap(juce::AttributedString::none);
        runs.append(name.upToFirstOccurrenceOf(separator, false, false), font, t.ink);
        runs.append(separator, font, t.inkDim);
        runs.append(name.fromFirstOccurrenceOf(separator, false, false), font, t.ink);
        juce::Graphics::ScopedSaveState clip(g);
        g.reduceClipRegion(textBox.toNearestInt());
        juce::TextLayout layout;
        layout.createLayout(runs, 1.0e6f);
        const float top = textBox.getCentreY() - layout.getHeight() / 2.0f;
        layout.draw(g, {textBox.getX(), top, 1.0e6f, layout.getHeight()});
        return;
    }
    g.setColour(t.ink);
    g.setFont(font);
    g.drawFittedText(name, textBox.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}

void MenuBar::paintKey(juce::Graphics& g, const Key& key, bool hovered) const
{
    const auto& t = theme();
    const auto area = key.area;
    const auto& id = key.id;

    bool enabled = true;
    if (id == "UNDO" && canUndo)
        enabled = canUndo();
    else if (id == "REDO" && canRedo)
        enabled = canRedo();

    const int slot = compareSlot ? compareSlot() : 0;
    const bool lit = (id == "A" && slot == 0) || (id == "B" && slot == 1) ||
                     (id == "VIEW" && displaysOpen && displaysOpen());

    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(area.translated(0.0f, 2.0f), t.corner);

    const auto body = hovered && enabled ? t.keyHover : t.key;
    g.setGradientFill(
        juce::ColourGradient::vertical(body, area.getY(), body.darker(0.3f), area.getBottom()));
    g.fillRoundedRectangle(area, t.corner);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(area.reduced(0.5f), t.corner, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRect(area.getX() + 4.0f, area.getY() + 1.0f, std::max(0.0f, area.getWidth() - 8.0f),
               1.0f);

    auto ink = enabled ? t.keyInk : t.keyInk.withMultipliedAlpha(0.3f);
    auto iconBox = area;
    if (id == "A" || id == "B" || id == "VIEW")
    {
        constexpr float lampWidth = 12.0f, lampHeight = 2.5f, lampCorner = 1.2f, lampTop = 3.75f;
        g.setColour(lit ? t.accent : lampOff);
        g.fillRoundedRectangle(area.getCentreX() - lampWidth / 2.0f, area.getY() + lampTop,
                               lampWidth, lampHeight, lampCorner);
        if (lit)
            ink = t.ink;
        iconBox = area.withTrimmedTop(3.0f);
    }

    g.setColour(ink);
    paintIcon(g, id, iconBox);

    if (id == "MIDI")
    {
        constexpr float dot = 6.0f, dotCentre = 13.0f;
        const bool learning = learnMode && learnMode();
        if (learning)
        {
            const double ms = juce::Time::getMillisecondCounterHiRes();
            const float alpha = 0.65f + 0.35f * static_cast<float>(std::sin(pulseRate * ms));
            g.setColour(t.accent.withAlpha(alpha));
        }
        else
        {
            g.setColour(lampOff);
        }
        g.fillEllipse(area.getX() + dotCentre - dot / 2.0f, area.getCentreY() - dot / 2.0f, dot,
                      dot);
    }
}

void MenuBar::paintIcon(juce::Graphics& g, const juce::String& id, juce::Rectangle<float> box) const
{
    const auto& t = theme();
    const float cx = box.getCentreX(), cy = box.getCentreY();
    const auto stroke = roundStroke(1.5f);

    if (id == "SAVE")
    {
        juce::Path p;
        p.startNewSubPath(cx, cy - 6.9f);
        p.lineTo(cx, cy + 2.3f);
        p.startNewSubPath(cx - 4.14f, cy - 1.84f);
        p.lineTo(cx, cy + 2.3f);
        p.lineTo(cx + 4.14f, cy - 1.84f);
        p.startNewSubPath(cx - 6.9f, cy + 3.22f);
        p.lineTo(cx - 6.9f, cy + 6.44f);
        p.lineTo(cx + 6.9f, cy + 6.44f);
        p.lineTo(cx + 6.9f, cy + 3.22f);
        g.strokePath(p, stroke);
    }
    else if (id == "MENU")
    {
        for (const float dy : {-5.06f, 0.0f, 5.06f})
            g.fillRoundedRectangle(cx - 6.9f, cy + dy - 0.8f, 13.8f, 1.6f, 0.8f);
    }
    else if (id == "PREV" || id == "NEXT")
    {
        const float d = id == "PREV" ? 2.53f : -2.53f;
        juce::Path p;
        p.startNewSubPath(cx + d, cy - 5.06f);
        p.lineTo(cx - d, cy);
        p.lineTo(cx + d, cy + 5.06f);
        g.strokePath(p, roundStroke(1.7f));
    }
    else if (id == "UNDO" || id == "REDO")
    {
        const bool undo = id == "UNDO";
        const float pi = juce::MathConstants<float>::pi;
        juce::Path arc;
        arc.addCentredArc(cx, cy + 1.38f, 5.98f, 5.06f, 0.0f, undo ? -pi / 2.0f : pi / 2.0f,
                          undo ? 3.0f * pi / 4.0f : -3.0f * pi / 4.0f, true);
        g.strokePath(arc, stroke);
        const float x0 = undo ? cx - 5.98f : cx + 5.98f;
        juce::Path head;
        head.addTriangle(x0 - 3.22f, cy - 0.46f, x0 + 3.22f, cy - 0.46f, x0, cy + 4.14f);
        g.fillPath(head);
    }
    else if (id == "VIEW")
    {
        const juce::Rectangle<float> screen(cx - 8.28f, cy - 6.52f, 16.56f, 11.04f);
        const float x = screen.getX(), y = screen.getY();
        g.drawRoundedRectangle(screen, 1.5f, 1.3f);
        juce::Path trace;
        trace.startNewSubPath(x + 2.5f, y + 7.02f);
        trace.lineTo(x + 6.624f, y + 4.02f);
        trace.lineTo(x + 9.936f, y + 6.02f);
        trace.lineTo(x + 14.06f, y + 3.52f);
        g.strokePath(trace, juce::PathStrokeType(1.1f));
        g.fillRect(cx - 3.22f, y + 12.64f, 6.44f, 1.2f);
    }
    else if (id == "SETTINGS")
    {
        constexpr int teeth = 16;
        constexpr float outer = 7.13f, inner = 5.29f, halfTooth = 0.18f, hole = 5.06f;
        const float step = juce::MathConstants<float>::pi / 8.0f;
        juce::Path gear;
        bool first = true;
        for (int j = 0; j < teeth; ++j)
        {
            const float r = (j % 2 == 0) ? outer : inner;
            for (const float a : {static_cast<float>(j) * step - halfTooth,
                                  static_cast<float>(j) * step + halfTooth})
            {
                const juce::Point<float> p(cx + r * std::sin(a), cy - r * std::cos(a));
                if (first)
                    gear.startNewSubPath(p);
                else
                    gear.lineTo(p);
                first = false;
            }
        }
        gear.closeSubPath();
        gear.addEllipse(cx - hole / 2.0f, cy - hole / 2.0f, hole, hole);
        gear.setUsingNonZeroWinding(false);
        g.fillPath(gear);
    }
    else
    {
        juce::String text = id;
        if (id == "COPY")
            text = juce::String::fromUTF8("A\xe2\x80\xba"
                                          "B"); // U+203A between the letters
        else if (id == "HELP")
            text = "?";
        auto textBox = box;
        if (id == "MIDI")
            textBox = box.withTrimmedLeft(std::min(14.0f, box.getWidth()));
        g.setFont(id == "HELP" ? t.font(12.0f, true)
                               : t.font(9.5f, true).withExtraKerningFactor(0.1f));
        g.drawText(text, textBox, juce::Justification::centred, true);
    }
}

void MenuBar::mouseMove(const juce::MouseEvent& e)
{
    const auto key = keyAt(e.position);
    if (key != hoverKey)
    {
        hoverKey = key;
        setMouseCursor(key.isEmpty() ? juce::MouseCursor::NormalCursor
                                     : juce::MouseCursor::PointingHandCursor);
        repaint();
    }
}

void MenuBar::mouseExit(const juce::MouseEvent&)
{
    hoverKey.clear();
    repaint();
}

void MenuBar::mouseDown(const juce::MouseEvent& e)
{
    const auto key = keyAt(e.position);
    if (key.isEmpty() || !onKey)
        return;
    // The editor may act on the key by closing, and take this bar with it: call a copy, last.
    const auto callback = onKey;
    callback(key);
}

juce::String MenuBar::getTooltip()
{
    for (const auto& key : keys)
        if (key.id == hoverKey && hoverKey.isNotEmpty())
            return key.tooltip;
    return {};
}
} // namespace qelmora::hw
