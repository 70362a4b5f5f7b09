#pragma once

// The update card: the whole user interface of the update checker. It covers the editor, dims
// it and shows one rounded card with a title, a message, the release notes when there are any
// to show, a progress bar with its line during a download, and up to two buttons. While it is
// shown it takes every click and key press, so the editor beneath cannot be used.
//
// Message thread only. Made by the checker on first use and deleted with it.

#include "client/update/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qelmora::update
{

class UpdateChecker::Overlay final : public juce::Component
{
public:
    explicit Overlay(UpdateChecker& owner);
    ~Overlay() override;

    // Texts, labels and visibility for the checker's state; then layout, repaint and focus.
    void configure();
    // The bar and the progress line from the checker's progress.
    void refreshProgress();

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void lookAndFeelChanged() override { styleChildren(); }

    juce::Rectangle<int> getCardBounds() const { return card; }

    // The card's outer width is the editor's width, at most this, less 32.
    static constexpr int maxWidth = 492;

    class Bar final : public juce::Component, private juce::Timer
    {
    public:
        Bar();
        void setValue(double newValue);
        double getValue() const { return value; }
        void setColours(juce::Colour fill, juce::Colour background);
        // The percentage drawn on the bar; empty while busy.
        juce::String getText() const;
        bool isAnimating() const { return isTimerRunning(); }

        void paint(juce::Graphics& g) override;
        void resized() override;

    private:
        void timerCallback() override;

        double value = 0.0; // 0 to 1, or below 0 for a busy bar without a fraction
        double shown = 0.0; // what the inner bar is bound to; never changes
        juce::ProgressBar inner{shown};
    };

    // A label drawn with the very layout that measured it: the framework's label breaks its
    // lines another way and cuts what does not fit in them.
    class TextLabel final : public juce::Label
    {
    public:
        // The height of the text wrapped to `width`, rounded up.
        int heightAt(int width);
        void paint(juce::Graphics& g) override;

    private:
        const juce::TextLayout& layoutAt(int width);

        juce::TextLayout layout;
        juce::AttributedString laidOut;
        int laidOutWidth = -1;
    };

private:
    void styleChildren();

    UpdateChecker& checker;
    TextLabel titleLabel;
    TextLabel bodyLabel;
    juce::Label progressLabel;
    juce::TextEditor notesView;
    Bar bar;
    juce::TextButton primaryButton;
    juce::TextButton secondaryButton;
    juce::Rectangle<int> card;
};

} // namespace qelmora::update
