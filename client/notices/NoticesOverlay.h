#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The licence notices of the libraries and fonts the plug-in contains, on a page inside its own
// window: a component over the whole editor that dims it and shows a card with a title, the
// compiled-in notices text and a "Close" button. The text view is made on first opening and
// freed some time after each dismissal (through the message queue, so a view is never deleted
// while one of its own callbacks runs); most sessions never open it.
//
// Message thread only.
namespace qelnotices
{
class Overlay : public juce::Component
{
public:
    Overlay();
    ~Overlay() override;

    // Builds the view on first use, shows the overlay in front and takes the keyboard focus.
    void open();
    // Hides the overlay; the view and button are freed later unless it is opened again first.
    void dismiss();

    // The card in local coordinates: centred, at most 720 x 560 and at least 200 x 160.
    juce::Rectangle<int> cardBounds() const;
    static juce::Rectangle<int> cardBounds(juce::Rectangle<int> area);

    // The compiled-in notices text (empty when the resource is missing).
    static juce::String noticesText();

    juce::TextEditor* getView() const noexcept { return view.get(); }
    juce::TextButton* getCloseButton() const noexcept { return closeButton.get(); }

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    // Set by the editor from its theme (card, cardInk, accent, window) after construction.
    juce::Colour card{0xff1c1e22};
    juce::Colour ink{0xffe8e8e8};
    juce::Colour button{0xff3a78f2};
    juce::Colour textBg{0xff121417};

private:
    std::unique_ptr<juce::TextEditor> view;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Overlay)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Overlay)
};

// Adds "Third-party notices…" to the menu; choosing it opens the overlay if it still exists.
// Without an id the item carries its own action (the framework gives it the id -1, which a
// menu's result handler should ignore); with a positive id, the item has that id as well.
void addMenuItem(juce::PopupMenu& menu, Overlay& overlay);
void addMenuItem(juce::PopupMenu& menu, Overlay& overlay, int itemId);
} // namespace qelnotices
