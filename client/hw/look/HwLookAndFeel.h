#pragma once

#include "client/hw/look/HwTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one look: what the framework draws for the editor (text buttons, alert boxes,
// popup menus, tooltips) restyled from the theme, and the theme itself, which every other drawing
// part reads from here. Popup menus and tooltips open in desktop windows of their own, outside
// the editor's scaled content, so their measures are scaled here by uiScale.
//
// Message thread only. Outlives every component that uses it (the editor destroys it last).
namespace qelmora::hw
{
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The theme's typefaces should be loaded before: the copy kept here never changes.
    explicit LookAndFeel(const Theme& themeToUse);
    ~LookAndFeel() override;

    // The editor's current scale (its width over its base width), limited to 0.5..3; a value
    // that is not finite counts as 1.
    void setUiScale(float newScale) noexcept;
    float getUiScale() const noexcept { return uiScale; }

    // A button drawn in the accent colours: id "primary", or the text "OK" or "Save".
    static bool isPrimary(const juce::Button& button);

    juce::MouseCursor getMouseCursorFor(juce::Component& component) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted,
                        bool down) override;

    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                      const juce::Rectangle<int>& textArea, juce::TextLayout& layout) override;
    int getAlertBoxWindowFlags() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow(juce::Graphics& g, int width, int height,
                                  bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                   int standardMenuItemHeight, int& idealWidth,
                                   int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    // The first line as the title, the rest (after the first line break) as the body, wrapped to
    // 300 x uiScale.
    juce::TextLayout tooltipLayout(const juce::String& text) const;

    // Tokens and fonts for every part of the editor.
    const Theme theme;

private:
    juce::Font sectionHeaderFont() const;

    float uiScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE(LookAndFeel)
};
} // namespace qelmora::hw
