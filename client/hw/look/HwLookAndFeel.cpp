/*
 * Gives the framework's buttons, alert boxes, popup menus and tooltips the theme's colours and
 * fonts, with text and menu measures that follow one UI scale. The constructor registers colours
 * for framework code that looks them up by id; the drawing methods read the theme directly. Menus
 * and tooltips are measured in one call and painted in another, so both sides share fonts, margins
 * and helpers, and a change to one side needs the same change on the other. The scale is read at
 * each call, so it has to be set before a menu or tooltip is measured.
 */
#include "client/hw/look/HwLookAndFeel.h"

#include <cmath>

namespace qelmora::hw
{
namespace
{
constexpr float minScale = 0.5f;
constexpr float maxScale = 3.0f;

// Alert boxes and tooltips keep these unscaled: the framework already sizes their windows.
constexpr float alertCorner = 8.0f;
constexpr float tooltipCorner = 4.0f;
constexpr float tooltipMarginX = 10.0f;
constexpr float tooltipMarginY = 7.0f;
// Multiplied by the UI scale in tooltipLayout: at scale 2 the text wraps at 600 pixels.
constexpr float tooltipWrapWidth = 300.0f;

// Insets a rectangle without letting its size go negative: a width of 1 with dx 1 gives 0, not -1.
// The position still moves by the full inset.
juce::Rectangle<float> insetClamped(juce::Rectangle<float> r, float dx, float dy)
{
    return {r.getX() + dx, r.getY() + dy, std::max(0.0f, r.getWidth() - 2.0f * dx),
            std::max(0.0f, r.getHeight() - 2.0f * dy)};
}

// An integer rectangle for the text calls. A negative size, as a narrow menu row gives once its
// margins are taken off, becomes 0 before rounding.
juce::Rectangle<int> box(float x, float y, float w, float h)
{
    return juce::Rectangle<float>(x, y, std::max(0.0f, w), std::max(0.0f, h)).toNearestInt();
}
} // namespace

LookAndFeel::LookAndFeel(const Theme& themeToUse) : theme(themeToUse)
{
    // setColour stores the colour as it is now, so a theme change after construction would reach
    // the drawing methods but not lookups by these ids.
    const std::pair<int, juce::Colour> registered[] = {
        {juce::PopupMenu::backgroundColourId, theme.card},
        {juce::PopupMenu::textColourId, theme.cardInk},
        {juce::PopupMenu::highlightedBackgroundColourId, theme.accent},
        {juce::PopupMenu::highlightedTextColourId, theme.onAccent},
        {juce::AlertWindow::backgroundColourId, theme.card},
        {juce::AlertWindow::textColourId, theme.cardInk},
        {juce::AlertWindow::outlineColourId, theme.cardEdge},
        {juce::TooltipWindow::backgroundColourId, theme.card},
        {juce::TooltipWindow::textColourId, theme.cardInk},
        {juce::TooltipWindow::outlineColourId, theme.cardEdge},
        {juce::TextButton::buttonColourId, theme.key},
        {juce::TextButton::textColourOffId, theme.cardInk},
        {juce::ResizableWindow::backgroundColourId, theme.window},
    };
    for (const auto& [id, colour] : registered)
        setColour(id, colour);
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::setUiScale(float newScale) noexcept
{
    // The finite check comes first because jlimit lets NaN through, and a NaN scale would spoil
    // each size derived from it. Infinity also gives 1, not the upper limit, while 4 gives 3.
    uiScale = std::isfinite(newScale) ? juce::jlimit(minScale, maxScale, newScale) : 1.0f;
}

// Decides which buttons get the accent fill and its matching ink. The texts are compared exactly,
// so a button with a translated or differently cased label needs the component ID "primary" to
// count.
bool LookAndFeel::isPrimary(const juce::Button& button)
{
    const auto text = button.getButtonText();
    return button.getComponentID() == "primary" || text == "OK" || text == "Save";
}

juce::MouseCursor LookAndFeel::getMouseCursorFor(juce::Component& component)
{
    // Buttons return before the base class is asked, so a cursor set on a button itself has no
    // effect here.
    if (dynamic_cast<juce::Button*>(&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    return LookAndFeel_V4::getMouseCursorFor(component);
}

void LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                       bool highlighted, bool down)
{
    // The outline is stroked centred on this rectangle's edge, so half of its width falls outside;
    // the one-pixel inset keeps that half within the button.
    const auto area = insetClamped(button.getLocalBounds().toFloat(), 1.0f, 1.0f);
    const bool primary = isPrimary(button);
    const auto base = primary ? theme.accent : theme.key;

    auto fill = base;
    // Pressed is tested before hovered, since a button held down is normally under the pointer as
    // well. The colour the framework passes in is ignored.
    if (down)
        fill = base.darker(0.15f);
    else if (highlighted)
        fill = primary ? base.brighter(0.1f) : theme.keyHover;

    g.setColour(fill);
    g.fillRoundedRectangle(area, theme.corner);
    g.setColour(primary ? theme.accent.darker(0.25f) : theme.cardEdge);
    g.drawRoundedRectangle(area, theme.corner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // The text grows with the button up to a scaled limit: at scale 1 a height of 20 gives 11, and
    // a height of 40 would give 22 but is held at 15.
    return theme.font(std::min(0.55f * static_cast<float>(buttonHeight), 15.0f * uiScale), true);
}

void LookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.setColour(isPrimary(button) ? theme.onAccent : theme.cardInk);
    const juce::Rectangle<int> textBox(6, 2, std::max(0, button.getWidth() - 12),
                                       std::max(0, button.getHeight() - 4));
    g.drawFittedText(button.getButtonText(), textBox, juce::Justification::centred, 1);
}

void LookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                               const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour(theme.card);
    g.fillRoundedRectangle(bounds, alertCorner);
    g.setColour(theme.cardEdge);
    // The half-pixel offset puts the one-pixel stroke on whole pixels and inside the window, where
    // it is not clipped.
    g.drawRoundedRectangle(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                           std::max(0.0f, bounds.getWidth() - 1.0f),
                           std::max(0.0f, bounds.getHeight() - 1.0f), alertCorner, 1.0f);

    // A short accent bar over the title.
    constexpr float barX = 20.0f, barWidth = 28.0f, barHeight = 2.0f, barGap = 6.0f;
    g.setColour(theme.accent);
    // With the text area at y 30 the bar covers 24 to 26, leaving 4 pixels above the title.
    g.fillRect(barX, static_cast<float>(textArea.getY()) - barGap, barWidth, barHeight);

    g.setColour(theme.cardInk);
    layout.draw(g, textArea.toFloat());
}

int LookAndFeel::getAlertBoxWindowFlags()
{
    // No title bar or shadow flag is set, so the frame painted by drawAlertBox is the only one.
    return juce::ComponentPeer::windowAppearsOnTaskbar;
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return theme.font(17.0f * uiScale, true);
}

juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return theme.font(15.0f * uiScale, false);
}

juce::Font LookAndFeel::getAlertWindowFont()
{
    return theme.font(14.0f * uiScale, false);
}

void LookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(theme.card);
    g.setColour(theme.cardEdge);
    g.drawRect(0, 0, width, height, 1);
}

// Lays a row out from the outside in: the inset, a tick column on the left, an arrow column on the
// right if there is a submenu, and the text in what remains. The widths used here are budgeted in
// getIdealPopupMenuItemSize, so change them together. The item's icon and own text colour are
// ignored.
void LookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    bool isSeparator, bool isActive, bool isHighlighted,
                                    bool isTicked, bool hasSubMenu, const juce::String& text,
                                    const juce::String& shortcutKeyText, const juce::Drawable*,
                                    const juce::Colour*)
{
    const float s = uiScale;
    const auto a = area.toFloat();
    if (isSeparator)
    {
        g.setColour(theme.rule);
        g.fillRect(a.getX() + 10.0f * s, a.getY() + (a.getHeight() - 1.0f) / 2.0f,
                   std::max(0.0f, a.getWidth() - 20.0f * s), 1.0f);
        return;
    }

    const auto r = insetClamped(a, 3.0f * s, 1.0f);
    // A disabled item stays unlit under the pointer and keeps its dim ink.
    const bool lit = isActive && isHighlighted;
    if (lit)
    {
        g.setColour(theme.accent);
        g.fillRoundedRectangle(r, 4.0f * s);
    }

    const auto ink = lit ? theme.onAccent : (isActive ? theme.cardInk : theme.cardInkDim);

    // The column is reserved whether or not the item is ticked, so the texts of a menu line up.
    const float tick = std::min(r.getWidth(), 22.0f * s);
    if (isTicked)
    {
        const float d = 7.0f * s;
        g.setColour(lit ? theme.onAccent : theme.accent);
        g.fillEllipse(r.getX() + (tick - d) / 2.0f, r.getCentreY() - d / 2.0f, d, d);
    }

    const float columnX = r.getX() + tick;
    float columnWidth = r.getWidth() - tick;

    if (hasSubMenu)
    {
        const float arrow = std::min(columnWidth, 24.0f * s);
        const float right = columnX + columnWidth;
        // Centres the chevron in the arrow column less 6 pixels at its right. At scale 1 with
        // right at 200, the column starts at 176 and x is 176 + 18 / 2 = 185.
        const float x = (right - arrow) + std::max(arrow - 6.0f * s, 0.0f) / 2.0f;
        const float y = r.getCentreY();
        juce::Path chevron;
        chevron.startNewSubPath(x - 2.5f * s, y - 4.5f * s);
        chevron.lineTo(x + 2.5f * s, y);
        chevron.lineTo(x - 2.5f * s, y + 4.5f * s);
        g.setColour(ink);
        g.strokePath(chevron, juce::PathStrokeType(1.6f * s, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
        // Taken off before the text is placed, so neither the text nor the shortcut runs under the
        // chevron.
        columnWidth -= arrow;
    }

    g.setColour(ink);
    // A ticked item is set in bold, which is why the ideal width is measured in bold for any item.
    g.setFont(theme.font(15.0f * s, isTicked));
    g.drawFittedText(text, box(columnX + 2.0f * s, r.getY(), columnWidth - 4.0f * s, r.getHeight()),
                     juce::Justification::centredLeft, 1, 0.9f);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour(ink.withMultipliedAlpha(0.7f));
        g.setFont(theme.font(13.0f * s, false));
        g.drawText(shortcutKeyText,
                   box(columnX + 6.0f * s, r.getY(), columnWidth - 12.0f * s, r.getHeight()),
                   juce::Justification::centredRight, true);
    }
}

// Used for both measuring and drawing section headers, so the extra letter spacing is counted in
// the width.
juce::Font LookAndFeel::sectionHeaderFont() const
{
    return theme.font(11.5f * uiScale, true).withExtraKerningFactor(0.12f);
}

void LookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                             const juce::String& sectionName)
{
    const float s = uiScale;
    const auto a = area.toFloat();
    g.setColour(theme.cardInkDim);
    g.setFont(sectionHeaderFont());
    g.drawFittedText(sectionName.toUpperCase(),
                     box(a.getX() + 21.0f * s, a.getY() + 6.0f * s,
                         a.getWidth() - 21.0f * s - 3.0f * s, a.getHeight() - 6.0f * s - 2.0f * s),
                     juce::Justification::centredLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return theme.font(15.0f * uiScale, false);
}

void LookAndFeel::drawPopupMenuUpDownArrow(juce::Graphics& g, int width, int height,
                                           bool isScrollUpArrow)
{
    g.fillAll(theme.card);
    constexpr float arrowWidth = 10.0f, arrowHeight = 5.0f;
    const float cx = static_cast<float>(width) / 2.0f;
    const float cy = static_cast<float>(height) / 2.0f;
    // The triangle is centred on the strip and only its direction changes: in a height of 20 the
    // up arrow has its apex at 7.5 and its base at 12.5, the down arrow the reverse.
    const float apex = isScrollUpArrow ? cy - arrowHeight / 2.0f : cy + arrowHeight / 2.0f;
    const float base = isScrollUpArrow ? cy + arrowHeight / 2.0f : cy - arrowHeight / 2.0f;
    juce::Path arrow;
    arrow.addTriangle(cx - arrowWidth / 2.0f, base, cx + arrowWidth / 2.0f, base, cx, apex);
    g.setColour(theme.cardInkDim);
    g.fillPath(arrow);
}

void LookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                            int standardMenuItemHeight, int& idealWidth,
                                            int& idealHeight)
{
    const float s = uiScale;
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = juce::roundToInt(9.0f * s);
        return;
    }
    if (standardMenuItemHeight < 0)
    {
        // A section header: the framework adds half the height and a quarter of the width.
        idealHeight = juce::roundToInt(16.0f * s);
        // The factor 0.8 cancels the added quarter: at scale 1 a text 100 wide gives 130 x 0.8 =
        // 104, which the framework raises to 130. The 30 covers the 21 and 3 pixel side margins of
        // the drawn header.
        idealWidth = juce::roundToInt(
            (sectionHeaderFont().getStringWidthFloat(text.toUpperCase()) + 30.0f * s) * 0.8f);
        return;
    }
    // A height of 0 means the caller has no preference, and the scaled default applies.
    idealHeight =
        standardMenuItemHeight != 0 ? standardMenuItemHeight : juce::roundToInt(28.0f * s);
    // Of the 71, the drawn row uses 56: 6 for the inset, 22 for the tick column, 24 for the arrow
    // column and 4 for the text margins.
    idealWidth =
        juce::roundToInt(theme.font(15.0f * s, true).getStringWidthFloat(text) + 71.0f * s);
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return juce::roundToInt(6.0f * uiScale);
}

// Text up to the first line break becomes a bold title; the rest follows smaller and dimmer, and
// may hold further breaks. Both getTooltipBounds and drawTooltip build their layout here, so the
// measured text wraps exactly as the painted one.
juce::TextLayout LookAndFeel::tooltipLayout(const juce::String& text) const
{
    const float s = uiScale;
    juce::AttributedString str;
    str.setWordWrap(juce::AttributedString::byWord);
    str.append(text.upToFirstOccurrenceOf("\n", false, false), theme.font(13.0f * s, true),
               theme.cardInk);
    const auto body = text.fromFirstOccurrenceOf("\n", false, false);
    if (body.isNotEmpty())
        str.append("\n" + body, theme.font(12.5f * s, false), theme.cardInkDim);

    juce::TextLayout layout;
    layout.createLayout(str, tooltipWrapWidth * s);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds(const juce::String& tipText,
                                                   juce::Point<int> screenPos,
                                                   juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout(tipText);
    // Rounded up so that a fractional layout still fits: 100.3 wide plus 20 of margins gives 121,
    // never 120.
    int w = static_cast<int>(std::ceil(layout.getWidth() + 2.0f * tooltipMarginX));
    int h = static_cast<int>(std::ceil(layout.getHeight() + 2.0f * tooltipMarginY));

    // Away from the pointer, on the side of the area with more room.
    constexpr int offsetX = 12, belowY = 18, aboveY = 6;
    // In an area from 0 to 1000, a tip 200 wide goes to 112 for a pointer at 100 and to 688 for
    // one at 900.
    int x =
        screenPos.x > parentArea.getCentreX() ? screenPos.x - (offsetX + w) : screenPos.x + offsetX;
    int y =
        screenPos.y > parentArea.getCentreY() ? screenPos.y - (aboveY + h) : screenPos.y + belowY;

    // Size is limited before position: once w is no wider than the area, getRight() - w cannot lie
    // left of getX(), so the tip ends up wholly inside.
    w = std::min(w, parentArea.getWidth());
    h = std::min(h, parentArea.getHeight());
    x = std::max(std::min(x, parentArea.getRight() - w), parentArea.getX());
    y = std::max(std::min(y, parentArea.getBottom() - h), parentArea.getY());
    return {x, y, w, h};
}

void LookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    g.setColour(theme.card);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, tooltipCorner);
    g.setColour(theme.cardEdge);
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(0.0f, w - 1.0f), std::max(0.0f, h - 1.0f),
                           tooltipCorner, 1.0f);
    // Takes off the same margins that getTooltipBounds added, which leaves the layout the room it
    // was measured for unless the tip was cut to the area.
    tooltipLayout(text).draw(g, {tooltipMarginX, tooltipMarginY,
                                 std::max(0.0f, w - 2.0f * tooltipMarginX),
                                 std::max(0.0f, h - 2.0f * tooltipMarginY)});
}
} // namespace qelmora::hw
