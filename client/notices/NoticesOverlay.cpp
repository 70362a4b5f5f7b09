/*
 * Shows the compiled-in notices on a card over the editor. A menu item calls open(), which builds
 * the text view and Close button if they do not exist, lays them out and asks for the focus. The
 * Close button, a click outside the card or an Escape that reaches the overlay leads to dismiss(),
 * which hides it at once and frees the two children from a later message. Layout, painting and the
 * click test all take the card from cardBounds(), so they agree on where it is.
 */
#include "client/notices/NoticesOverlay.h"

#include "client/hw/look/HwLookAndFeel.h"

#include <cstring>

namespace QelNoticesData
{
// noticesText() takes index 0 of both lists to mean the same resource.
extern const char* namedResourceList[];
extern const char* originalFilenames[];
extern const int namedResourceListSize;
const char* getNamedResource(const char* resourceName, int& dataSizeInBytes);
} // namespace QelNoticesData

namespace qelnotices
{
namespace
{
constexpr const char* sourceFileName = "THIRD-PARTY-NOTICES.txt";
constexpr const char* title = "Third-party notices";

// Card: the area less a 20-unit margin, of a size between these.
constexpr int minCardArea = 240, maxCardArea = 760;
constexpr int minCardAreaHeight = 200, maxCardAreaHeight = 600;
constexpr int cardMargin = 40; // both sides together
constexpr float cardCorner = 8.0f;
constexpr int inset = 16;
constexpr int titleHeight = 40;
constexpr int viewTop = 44;
// This makes 56: the button's top is 46 above the card's bottom, which leaves 10 between the view
// and the button.
constexpr int viewBottomRoom = 100 - viewTop; // under the view: the Close button's row
constexpr int buttonWidth = 96, buttonHeight = 28;
constexpr int buttonRight = 112, buttonBottom = 46; // from the card's right and bottom edges
constexpr float dim = 0.55f;
constexpr float textHeight = 12.0f;
constexpr float titleFontHeight = 15.0f;
} // namespace

Overlay::Overlay() = default;

Overlay::~Overlay() = default;

juce::String Overlay::noticesText()
{
    // The size is tested first, so that index 0 is not read from an empty list.
    if (QelNoticesData::namedResourceListSize < 1 ||
        std::strcmp(QelNoticesData::originalFilenames[0], sourceFileName) != 0)
        return {};
    int size = 0;
    const char* data = QelNoticesData::getNamedResource(QelNoticesData::namedResourceList[0], size);
    if (data == nullptr || size <= 0)
        return {};
    // The size is passed along because the data need not end in a zero byte.
    return juce::String::fromUTF8(data, size);
}

// The limits apply to the area before the margin comes off. An area of 1000 x 500 gives w = 760
// and h = 500, so a card of 720 x 460 at (140, 20). An area 100 wide is raised to 240, so the card
// is 200 wide and starts at -50, reaching past both sides.
juce::Rectangle<int> Overlay::cardBounds(juce::Rectangle<int> area)
{
    const int w = juce::jlimit(minCardArea, maxCardArea, area.getWidth());
    const int h = juce::jlimit(minCardAreaHeight, maxCardAreaHeight, area.getHeight());
    return {area.getX() + (area.getWidth() - (w - cardMargin)) / 2,
            area.getY() + (area.getHeight() - (h - cardMargin)) / 2, w - cardMargin,
            h - cardMargin};
}

juce::Rectangle<int> Overlay::cardBounds() const
{
    return cardBounds(getLocalBounds());
}

void Overlay::open()
{
    if (view == nullptr)
    {
        view = std::make_unique<juce::TextEditor>();
        view->setMultiLine(true, false);
        view->setReadOnly(true);
        view->setCaretVisible(false);
        view->setScrollbarsShown(true);
        // The colours are copied in here, so a later change of ink or textBg reaches the view when
        // it is next built, while paint() reads card and ink afresh.
        view->setColour(juce::TextEditor::backgroundColourId, textBg);
        view->setColour(juce::TextEditor::textColourId, ink);
        view->setColour(juce::TextEditor::outlineColourId, ink.withAlpha(0.2f));
        view->setColour(juce::TextEditor::focusedOutlineColourId, ink.withAlpha(0.2f));
        view->setFont(
            juce::Font(juce::Font::getDefaultMonospacedFontName(), textHeight, juce::Font::plain));
        // This follows setFont() and setColour() because a TextEditor uses those for text added
        // later, not for text it already holds.
        view->setText(noticesText(), false);
        view->moveCaretToTop(false);
        addAndMakeVisible(*view);

        closeButton = std::make_unique<juce::TextButton>("Close");
        closeButton->setColour(juce::TextButton::buttonColourId, button);
        closeButton->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        closeButton->setMouseCursor(juce::MouseCursor::PointingHandCursor);
        // The button is freed later, not here: dismiss only posts its deletion.
        closeButton->onClick = [this] { dismiss(); };
        addAndMakeVisible(*closeButton);
    }

    // Showing a component does not lay it out, and resized() did nothing while the children were
    // missing, so new ones have no bounds yet.
    resized();
    setVisible(true);
    toFront(true);
    grabKeyboardFocus();
}

// The weak reference covers an overlay destroyed before the message runs. After dismiss, open and
// dismiss again two messages are waiting: the first frees the children, the second resets empty
// pointers.
void Overlay::dismiss()
{
    setVisible(false);
    juce::MessageManager::callAsync(
        [safe = juce::WeakReference<Overlay>(this)]
        {
            // Opened again before this ran: keep what it shows.
            if (safe == nullptr || safe->isVisible())
                return;
            safe->view.reset();
            safe->closeButton.reset();
        });
}

void Overlay::resized()
{
    // The overlay can be resized before its first opening or after its children were freed.
    if (view == nullptr || closeButton == nullptr)
        return;
    const auto c = cardBounds();
    closeButton->setBounds(c.getX() + c.getWidth() - buttonRight,
                           c.getY() + c.getHeight() - buttonBottom, buttonWidth, buttonHeight);
    // The smallest card, 200 x 160, still leaves a view of 168 x 60.
    view->setBounds(c.getX() + inset, c.getY() + viewTop, std::max(0, c.getWidth() - 2 * inset),
                    std::max(0, c.getHeight() - viewTop - viewBottomRoom));
}

void Overlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(dim));
    const auto c = cardBounds();
    g.setColour(card);
    g.fillRoundedRectangle(c.toFloat(), cardCorner);
    g.setColour(ink);
    // The editor's embedded face when the overlay sits in the editor's look.
    if (auto* look = dynamic_cast<qelmora::hw::LookAndFeel*>(&getLookAndFeel()))
        g.setFont(look->theme.font(titleFontHeight, true));
    else
        g.setFont(juce::Font(titleFontHeight, juce::Font::bold));
    g.drawText(title,
               juce::Rectangle<int>(c.getX() + inset, c.getY(), c.getWidth() - 2 * inset,
                                    std::min(titleHeight, c.getHeight())),
               juce::Justification::centredLeft, true);
}

void Overlay::mouseDown(const juce::MouseEvent& e)
{
    // Clicks on the view or the button go to those children, so what arrives here fell on the
    // card's bare parts or on the dimmed area.
    if (!cardBounds().contains(e.getPosition()))
        dismiss();
}

bool Overlay::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }
    // Other keys are left to the parent components.
    return false;
}

void addMenuItem(juce::PopupMenu& menu, Overlay& overlay)
{
    menu.addItem(juce::String::fromUTF8("Third-party notices\xe2\x80\xa6"),
                 [safe = juce::WeakReference<Overlay>(&overlay)]
                 {
                     // The menu can outlive the overlay, in which case choosing the item does
                     // nothing.
                     if (safe != nullptr)
                         safe->open();
                 });
}

void addMenuItem(juce::PopupMenu& menu, Overlay& overlay, int itemId)
{
    juce::PopupMenu::Item item(juce::String::fromUTF8("Third-party notices\xe2\x80\xa6"));
    item.itemID = itemId;
    // The item carries both the id and the action, so a result handler that sees itemId need not
    // open the overlay itself.
    item.action = [safe = juce::WeakReference<Overlay>(&overlay)]
    {
        if (safe != nullptr)
            safe->open();
    };
    menu.addItem(std::move(item));
}
} // namespace qelnotices
