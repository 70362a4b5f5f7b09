#pragma once

#include "client/hw/look/HwLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The bar across the top of the editor: the maker's wordmark, the model name with its kind line,
// and fourteen keys. It draws itself from the theme, asks the editor through callbacks which keys
// are lit or disabled and what the preset key says (at every paint, so it keeps no such state),
// and reports a press on a key by the key's id; what a key does is the editor's business.
//
// It lives inside the editor's scaled content, so its measures are unscaled editor pixels.
// Message thread only.
namespace qelmora::hw
{
class MenuBar : public juce::Component, public juce::TooltipClient
{
public:
    struct Key
    {
        juce::String id;
        juce::String tooltip;
        juce::Rectangle<float> area; // empty until laid out; an empty key is neither drawn nor hit
    };

    MenuBar(const LookAndFeel& lookAndFeel, juce::Image logo, juce::String model);
    ~MenuBar() override;

    // The fourteen key ids, in bar order.
    static const juce::StringArray& keyNames();

    juce::Rectangle<float> keyArea(const juce::String& id) const;
    // The id of the key at the point (left and top edges inside, right and bottom outside), or
    // empty.
    juce::String keyAt(juce::Point<float> point) const;
    const std::vector<Key>& getKeys() const noexcept { return keys; }
    const juce::String& getHoverKey() const noexcept { return hoverKey; }
    juce::Rectangle<float> getLogoArea() const noexcept { return logoArea; }
    juce::Rectangle<float> getTitleArea() const noexcept { return titleArea; }

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;

    // Set by the editor. An unset callback counts as no call, empty text, slot 0 or false; an
    // unset canUndo or canRedo leaves its key enabled.
    std::function<void(const juce::String& id)> onKey;
    std::function<juce::String()> presetName;
    std::function<int()> compareSlot; // 0 for A, 1 for B
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    std::function<juce::String()> bannerText; // MIDI-learn banner; shown in place of the preset
    std::function<bool()> learnMode;
    std::function<bool()> displaysOpen;
    // Whether the view key is laid out; call resized after changing it.
    bool hasDisplays = true;
    // The small line under the model name.
    juce::String kindLine;

private:
    void paintPresetKey(juce::Graphics& g, const Key& key, bool hovered) const;
    void paintKey(juce::Graphics& g, const Key& key, bool hovered) const;
    void paintIcon(juce::Graphics& g, const juce::String& id, juce::Rectangle<float> box) const;
    const Theme& theme() const noexcept { return lookAndFeel->theme; }

    const LookAndFeel* lookAndFeel;
    juce::Image logo;
    juce::String model;
    std::vector<Key> keys;
    juce::Rectangle<float> logoArea;
    juce::Rectangle<float> titleArea;
    juce::String hoverKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenuBar)
};
} // namespace qelmora::hw
