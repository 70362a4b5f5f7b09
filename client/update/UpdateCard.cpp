/*
 * Draws the card that takes the user through an update. The checker owns the state; configure()
 * turns it into texts, buttons, notes and a progress bar, then fills in the progress, lays the
 * card out and repaints it. Between state changes refreshProgress() alone updates the numbers.
 * Button clicks and Escape go back to the checker, and nothing here changes its state directly. A
 * new state therefore shows once configure() has run, and new fonts need styleChildren() followed
 * by resized().
 */
#include "client/update/UpdateCard.h"

#include "client/hw/look/HwLookAndFeel.h"

#include <cmath>

namespace qelmora::update
{
namespace
{

// Decoded explicitly, because a juce::String made straight from a char pointer expects plain
// ASCII. It must stay above notesCut, which is built from it: objects at namespace scope are
// initialised in the order they are defined.
const juce::String ellipsis = juce::String::fromUTF8("\xe2\x80\xa6");

constexpr float titleHeight = 19.0f;
constexpr float bodyHeight = 14.5f;
constexpr float progressHeight = 13.0f;
constexpr float notesHeight = 14.0f;

constexpr int margin = 16;  // between the editor's edge and the card, each side
constexpr int padding = 22; // inside the card, each side
// Twice the padding: resized() adds this to the heights of the contents and later takes the
// padding off both ends, so the two must change together.
constexpr int baseHeight = 44;
constexpr int messageGap = 8;
constexpr int notesGap = 10;
constexpr int buttonRowHeight = 34;
// The row of 34 and 20 of space above it.
constexpr int buttonRowRoom = 54;
// The sum of what resized() takes for the bar: 14 + 18 + 6 + 18.
constexpr int barRoom = 56;
constexpr int barGap = 14;
constexpr int barHeight = 18;
constexpr int lineGap = 6;
constexpr int lineHeight = 18;
constexpr int buttonGap = 10;
constexpr int buttonPadding = 24;
constexpr int minButtonWidth = 96;
// This and minNotesRoom include notesGap, so the view itself is 48 to 140 high.
constexpr int maxNotesRoom = 150;
constexpr int minNotesRoom = 58;
// The height of the notes when there is less than minNotesRoom for them.
constexpr int cramped = 48;
constexpr float corner = 10.0f;
constexpr float dimAlpha = 0.55f;
constexpr float edgeContrast = 0.18f;
constexpr int busyHz = 30;
// Decimal megabytes: 2500000 bytes are shown as 2.5.
constexpr double bytesPerMegabyte = 1000000.0;

// Null when the component sits in another look and feel; callers then fall back to plain fonts or
// leave the colours alone.
const hw::LookAndFeel* editorLook(const juce::Component& component)
{
    return dynamic_cast<const hw::LookAndFeel*>(&component.getLookAndFeel());
}

juce::Font fontFor(const juce::Component& component, float height, bool bold)
{
    if (const auto* look = editorLook(component))
        return look->theme.font(height, bold);
    return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain);
}

// Within these bounds the framework's text editor lays out any notes promptly: it takes time
// that grows with the square of the length of a run without white space, and again at each
// resize.
constexpr int maxNotesChars = 16384;
constexpr int maxUnbrokenChars = 128;
const juce::String notesCut =
    ellipsis + "\n\n(The rest of the release notes is too long to show here.)";

// The notes as shown: at most maxNotesChars of them, with the mark that they were cut, and a
// run without white space broken onto a line of its own every maxUnbrokenChars.
juce::String shownNotes(const juce::String& notes)
{
    if (notes.isEmpty())
        return "(No release notes.)";

    // Collected in a stream, because a juce::String would search for its own end at each character
    // appended.
    juce::MemoryOutputStream shown;
    int count = 0;
    int run = 0;
    auto p = notes.getCharPointer();
    // The count covers characters of the notes, not the line breaks added below. Where p stops
    // tells later whether anything was cut: notes of exactly 16384 characters end with p at the
    // end and get no mark.
    for (; !p.isEmpty() && count < maxNotesChars; ++p, ++count)
    {
        const auto c = *p;
        if (juce::CharacterFunctions::isWhitespace(c))
            run = 0;
        else if (++run > maxUnbrokenChars)
        {
            // The break goes before the 129th character of a run. That character is the first on
            // the new line, so the run restarts at 1, not 0; 300 unbroken characters become lines
            // of 128, 128 and 44.
            shown.writeByte('\n');
            run = 1;
        }
        shown.appendUTF8Char(c);
    }
    auto text = shown.toUTF8();
    // Trailing white space goes first, so that the mark follows the last word directly.
    return p.isEmpty() ? text : text.trimEnd() + notesCut;
}

// A best width of 100 gives 124; one of 60 gives 84, which is raised to 96.
int buttonWidth(juce::TextButton& button)
{
    return juce::jmax(button.getBestWidthForHeight(buttonRowHeight) + buttonPadding,
                      minButtonWidth);
}

juce::String megabytes(juce::int64 bytes)
{
    return juce::String(static_cast<double>(bytes) / bytesPerMegabyte, 1);
}

} // namespace

//==============================================================================
const juce::TextLayout& UpdateChecker::Overlay::TextLabel::layoutAt(int width)
{
    // The text is built anew on each call and compared with the one last laid out, so a change of
    // text, font, colour or justification is noticed without any setter having to clear the cache.
    // The reference returned stays the same object, whose contents the next call may replace.
    juce::AttributedString text;
    text.setJustification(getJustificationType());
    text.append(getText(), getFont(), findColour(juce::Label::textColourId));
    // The width can come out negative when the editor is narrower than the margins and padding.
    width = juce::jmax(0, width);
    // The ranges of the attributes need no test: each text is made by a single append, so equal
    // texts have equal ranges.
    const auto same = [](const juce::AttributedString& a, const juce::AttributedString& b)
    {
        if (a.getText() != b.getText() || a.getJustification() != b.getJustification() ||
            a.getNumAttributes() != b.getNumAttributes())
            return false;
        for (int i = 0; i < a.getNumAttributes(); ++i)
            if (a.getAttribute(i).font != b.getAttribute(i).font ||
                a.getAttribute(i).colour != b.getAttribute(i).colour)
                return false;
        return true;
    };
    // resized() measures at the width the label is then given, so the paint that follows finds the
    // layout ready.
    if (width != laidOutWidth || !same(text, laidOut))
    {
        layout.createLayout(text, static_cast<float>(width));
        laidOut = text;
        laidOutWidth = width;
    }
    return layout;
}

// Rounded up, so that a fraction of a unit does not cut off the last line.
int UpdateChecker::Overlay::TextLabel::heightAt(int width)
{
    return static_cast<int>(std::ceil(layoutAt(width).getHeight()));
}

// Draws the very layout that heightAt() measured. Label's own painting could break the lines
// elsewhere and no longer fit the height reserved.
void UpdateChecker::Overlay::TextLabel::paint(juce::Graphics& g)
{
    layoutAt(getWidth()).draw(g, getLocalBounds().toFloat());
}

//==============================================================================
UpdateChecker::Overlay::Bar::Bar()
{
    // Added but left hidden: it serves as the progress bar object that drawProgressBar() asks for,
    // and as a child it follows this component's look and feel.
    addChildComponent(inner);
}

// A fraction from 0 to 1, or a negative value for work of unknown length. No timer starts here;
// paint() does that when the bar is really on screen.
void UpdateChecker::Overlay::Bar::setValue(double newValue)
{
    value = newValue;
    repaint();
}

void UpdateChecker::Overlay::Bar::setColours(juce::Colour fill, juce::Colour background)
{
    inner.setColour(juce::ProgressBar::foregroundColourId, fill);
    inner.setColour(juce::ProgressBar::backgroundColourId, background);
}

// 0.426 gives 43%; a busy bar has no text.
juce::String UpdateChecker::Overlay::Bar::getText() const
{
    return value >= 0.0 ? juce::String(juce::roundToInt(100.0 * value)) + "%" : juce::String();
}

void UpdateChecker::Overlay::Bar::paint(juce::Graphics& g)
{
    // Started from here because a bar being painted is one that needs animating. The timer stops
    // itself once the bar is hidden or has a fraction, and the next busy paint starts it again.
    if (value < 0.0 && isShowing() && !isTimerRunning())
        startTimerHz(busyHz);
    getLookAndFeel().drawProgressBar(g, inner, getWidth(), getHeight(), value, getText());
}

void UpdateChecker::Overlay::Bar::resized()
{
    // A look and feel may measure the progress bar it is handed instead of using the width and
    // height passed with it.
    inner.setBounds(getLocalBounds());
}

void UpdateChecker::Overlay::Bar::timerCallback()
{
    if (value >= 0.0 || !isShowing())
        stopTimer();
    // Also after stopping, so that the last busy frame gives way to the fraction.
    repaint();
}

//==============================================================================
UpdateChecker::Overlay::Overlay(UpdateChecker& owner) : checker(owner)
{
    setWantsKeyboardFocus(true);
    // Clicks on the dimmed area stop here instead of reaching the editor underneath.
    setInterceptsMouseClicks(true, true);

    titleLabel.setComponentID("title");
    bodyLabel.setComponentID("body");
    progressLabel.setComponentID("progress");
    notesView.setComponentID("notes");
    bar.setComponentID("bar");
    primaryButton.setComponentID("primary");
    secondaryButton.setComponentID("secondary");

    titleLabel.setJustificationType(juce::Justification::topLeft);
    bodyLabel.setJustificationType(juce::Justification::topLeft);
    progressLabel.setJustificationType(juce::Justification::centredLeft);
    for (auto* label : std::initializer_list<juce::Label*>{&titleLabel, &bodyLabel, &progressLabel})
    {
        // A Label's default border would indent the text, and its scaling could squeeze a long
        // line.
        label->setBorderSize({});
        label->setMinimumHorizontalScale(1.0f);
    }

    notesView.setMultiLine(true, true);
    notesView.setReadOnly(true);
    notesView.setScrollbarsShown(true);
    notesView.setCaretVisible(false);

    for (auto* button : {&primaryButton, &secondaryButton})
    {
        button->setMouseCursor(juce::MouseCursor::PointingHandCursor);
        button->setWantsKeyboardFocus(true);
    }
    // The buttons mean something different in each state, so the click goes to the checker instead
    // of being tied to one action here.
    primaryButton.onClick = [this] { checker.primaryClicked(); };
    secondaryButton.onClick = [this] { checker.secondaryClicked(); };

    // The children start hidden; configure() shows those the state needs.
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&titleLabel, &bodyLabel, &notesView, &bar,
                                                 &progressLabel, &primaryButton, &secondaryButton})
        addChildComponent(child);

    // The overlay has no parent yet, so this sees the default look and feel. It has to run again
    // once the editor's look applies, or the theme's fonts and colours stay out.
    styleChildren();
}

UpdateChecker::Overlay::~Overlay()
{
    // A look and feel must not be destroyed while a component still refers to it, so the overlay
    // lets go of its own here.
    setLookAndFeel(nullptr);
}

// Does not lay out the card. Text heights depend on the fonts, so a card already configured needs
// resized() afterwards.
void UpdateChecker::Overlay::styleChildren()
{
    titleLabel.setFont(fontFor(*this, titleHeight, true));
    bodyLabel.setFont(fontFor(*this, bodyHeight, false));
    progressLabel.setFont(fontFor(*this, progressHeight, false));
    notesView.setFont(fontFor(*this, notesHeight, false));
    // setFont() alone affects text added later; this restyles the notes already in the view. The
    // same goes for applyColourToAllText() below.
    notesView.applyFontToAllText(fontFor(*this, notesHeight, false));

    if (const auto* look = editorLook(*this))
    {
        const auto& theme = look->theme;
        titleLabel.setColour(juce::Label::textColourId, theme.cardInk);
        bodyLabel.setColour(juce::Label::textColourId, theme.cardInk);
        progressLabel.setColour(juce::Label::textColourId, theme.cardInkDim);
        notesView.setColour(juce::TextEditor::backgroundColourId, theme.card);
        notesView.setColour(juce::TextEditor::textColourId, theme.cardInk);
        notesView.setColour(juce::TextEditor::outlineColourId, theme.cardEdge);
        notesView.setColour(juce::TextEditor::focusedOutlineColourId, theme.cardEdge);
        bar.setColours(theme.accent, theme.key);
        notesView.applyColourToAllText(theme.cardInk);
    }
}

//==============================================================================
void UpdateChecker::Overlay::configure()
{
    const auto& shown = checker.release;
    const auto name = shown.name.isNotEmpty() ? shown.name : juce::String("this plug-in");
    const auto v = shown.version.toString();
    const auto& current = checker.currentVersion;

    // An empty string means that its label or button is hidden. All of these start empty on each
    // call, so nothing is carried over from the previous state, and a state without a case of its
    // own shows no children at all.
    juce::String title, message, primary, secondary;
    bool notes = false;
    bool withBar = false;
    switch (checker.state)
    {
    case checking:
        title = "Checking for updates" + ellipsis;
        message = "Asking the Qelmora update server for the latest version.";
        secondary = "Cancel";
        break;
    case upToDate:
        title = "You're up to date (" + current + ")";
        message = "There is no newer version of " + name + ".";
        primary = "OK";
        break;
    case available:
        title = "Version " + v + " is available";
        message = "You have " + current + ". What's new:";
        primary = "Download and install";
        secondary = "Later";
        notes = true;
        break;
    case downloading:
        title = "Downloading " + name + " " + v + ellipsis;
        message = "You can keep working while it downloads.";
        secondary = "Cancel";
        withBar = true;
        break;
    // No button here, so the keyboard focus goes to the overlay itself.
    case verifying:
        title = "Checking the download" + ellipsis;
        message = "Making sure it is exactly the signed release.";
        withBar = true;
        break;
    case readyToInstall:
        title = "Close your DAW to finish";
        message = "The installer opens next. Save your session and quit your DAW (and any other "
                  "app using " +
                  name +
                  ") before you click Install -- a plug-in that is in use cannot be replaced.";
        primary = "Open the installer";
        secondary = "Later";
        break;
    case installerOpen:
        title = "The installer is open";
        message = "Save your work, close your DAW, then follow the installer's steps. " + name +
                  " " + v + " is ready the next time you open your DAW.";
        primary = "OK";
        break;
    // The checker words the problem; an empty title or body simply takes no room on the card.
    case problem:
        title = checker.problemTitle;
        message = checker.problemBody;
        primary = "Open download page";
        secondary = "Close";
        break;
    default:
        break;
    }

    titleLabel.setText(title, juce::dontSendNotification);
    bodyLabel.setText(message, juce::dontSendNotification);
    // Set in every state, even where the view stays hidden; shownNotes() keeps the cost bounded.
    notesView.setText(shownNotes(shown.notes), false);
    primaryButton.setButtonText(primary);
    secondaryButton.setButtonText(secondary);

    titleLabel.setVisible(title.isNotEmpty());
    bodyLabel.setVisible(message.isNotEmpty());
    notesView.setVisible(notes);
    bar.setVisible(withBar);
    progressLabel.setVisible(withBar);
    primaryButton.setVisible(primary.isNotEmpty());
    secondaryButton.setVisible(secondary.isNotEmpty());

    // The order matters: resized() measures the visible children with their new texts, so it comes
    // after both have been set. It is called by hand because the overlay's own size has not
    // changed.
    refreshProgress();
    resized();
    repaint();

    // A component that is not on screen cannot take the focus. With the primary button focused,
    // Return presses it. Without one, the overlay takes the focus rather than the secondary
    // button, so Return does not press Cancel.
    if (isShowing())
    {
        if (primaryButton.isVisible())
            primaryButton.grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
}

void UpdateChecker::Overlay::refreshProgress()
{
    // Verifying has no fraction to show, so the negative value makes the bar run as busy.
    if (checker.state == verifying)
    {
        bar.setValue(-1.0);
        progressLabel.setText("Checking size and checksum" + ellipsis, juce::dontSendNotification);
    }
    else
    {
        bar.setValue(checker.progress);
        // 12345678 of 50000000 bytes reads "12.3 of 50.0 MB". The line has a fixed height, so a
        // new text needs no new layout.
        progressLabel.setText(megabytes(checker.bytesDone) + " of " +
                                  megabytes(checker.installer.size) + " MB",
                              juce::dontSendNotification);
    }
    bar.repaint();
}

//==============================================================================
void UpdateChecker::Overlay::resized()
{
    const int w = juce::jmin(getWidth(), maxWidth);
    const int cardWidth = w - 2 * margin;
    // Must match the width the labels get below, or the heights measured here would belong to
    // other line breaks. With w = 400 the card is 368 wide and the text 324.
    const int textWidth = cardWidth - 2 * padding;

    // Each text's height, plus 4; 0 when hidden.
    const int title = titleLabel.isVisible() ? titleLabel.heightAt(textWidth) + 4 : 0;
    const int message = bodyLabel.isVisible() ? bodyLabel.heightAt(textWidth) + 4 : 0;
    const bool buttons = primaryButton.isVisible() || secondaryButton.isVisible();

    // The height of everything but the notes. A title of 23 and a message of 40 with buttons and
    // no bar give 44 + 23 + 8 + 40 + 54 = 169.
    int base = baseHeight + title;
    if (message > 0)
        base += messageGap + message;
    if (buttons)
        base += buttonRowRoom;
    if (bar.isVisible())
        base += barRoom;

    const int largest = getHeight() - 2 * margin;
    int notes = 0;
    if (notesView.isVisible())
    {
        // With that base of 169 and an editor 400 high, largest is 368 and the room 199. That is
        // capped at 150, so the notes get 140 and the card is 169 + 140 + 10 = 319 high. In a room
        // of 50 they get 48, and the card is held to largest.
        const int room = largest - base;
        notes = room >= minNotesRoom ? juce::jmin(room, maxNotesRoom) - notesGap : cramped;
    }

    const int cardHeight = juce::jmin(base + (notes > 0 ? notes + notesGap : 0), largest);
    card = {getWidth() / 2 - cardWidth / 2, getHeight() / 2 - cardHeight / 2, cardWidth,
            cardHeight};

    const int innerX = card.getX() + padding;
    const int innerY = card.getY() + padding;
    const int innerWidth = juce::jmax(0, card.getWidth() - 2 * padding);
    const int innerHeight = juce::jmax(0, card.getHeight() - 2 * padding);
    juce::Rectangle<int> inner{innerX, innerY, innerWidth, innerHeight};

    auto area = inner;
    // Gives no more than is left, so when the card was held to largest the last parts shrink, down
    // to nothing, instead of running past its padding.
    const auto take = [&area](int height)
    { return area.removeFromTop(juce::jmin(height, area.getHeight())); };
    titleLabel.setBounds(take(title));
    if (message > 0)
    {
        take(messageGap);
        bodyLabel.setBounds(take(message));
    }
    if (notes > 0)
    {
        take(notesGap);
        notesView.setBounds(take(notes));
    }
    if (bar.isVisible())
    {
        take(barGap);
        bar.setBounds(take(barHeight));
        take(lineGap);
        progressLabel.setBounds(take(lineHeight));
    }

    if (buttons)
    {
        // Taken from the bottom of inner, not from what the texts left in area, so the buttons
        // keep their place when the card is short.
        auto row = inner.removeFromBottom(juce::jmin(buttonRowHeight, inner.getHeight()));
        // Laid from the right, primary first. In a row of 324 a primary of 150 and the gap of 10
        // leave at most 164 for the secondary.
        if (primaryButton.isVisible())
            primaryButton.setBounds(
                row.removeFromRight(juce::jmin(buttonWidth(primaryButton), row.getWidth())));
        if (secondaryButton.isVisible())
        {
            row.removeFromRight(juce::jmin(buttonGap, row.getWidth()));
            secondaryButton.setBounds(
                row.removeFromRight(juce::jmin(buttonWidth(secondaryButton), row.getWidth())));
        }
    }
}

void UpdateChecker::Overlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(dimAlpha));

    const auto fill = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    g.setColour(fill);
    g.fillRoundedRectangle(card.toFloat(), corner);

    // Derived from the fill, so the edge stands out on a light card as well as on a dark one.
    g.setColour(fill.contrasting(edgeContrast));
    const auto edge = card.toFloat();
    // Moved in by half the line's width, so that the one-unit line lies wholly inside the card:
    // from x = 10 and a width of 100 it runs along 10.5 and 109.5.
    g.drawRoundedRectangle(edge.getX() + 0.5f, edge.getY() + 0.5f,
                           juce::jmax(0.0f, edge.getWidth() - 1.0f),
                           juce::jmax(0.0f, edge.getHeight() - 1.0f), corner, 1.0f);
}

bool UpdateChecker::Overlay::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        checker.escapePressed();
    // Keys that reach the card end here, handled or not, so typing does not act on the editor
    // behind it.
    return true;
}

} // namespace qelmora::update
