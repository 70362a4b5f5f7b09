/*
 * Builds and runs the plugin window: a menu bar, the faceplate, an optional display unit, a tray
 * and a help bar, laid out in unscaled base units inside one content component. Resizing only
 * changes that component's transform, while opening or closing the display changes the base height
 * and passes through applyDisplayState(). A timer, running only while the editor is showing,
 * drains the processor's taps, feeds the faceplate and the open display, and repaints the bars
 * when what they show has changed. The open state is kept by the processor, and the geometry
 * remembers which state was last applied.
 */
#include "client/hw/editor/HwEditor.h"

#include "client/hw/look/HwBrand.h"
#include "client/hw/processor/HwProcessor.h"
#include "client/hw/support/HwMessageThread.h"
#include "client/hw/unit/HwParams.h"

namespace qelmora::hw
{

namespace
{
juce::StringArray hostParameterIds(const UnitSpec& unit)
{
    juce::StringArray ids;
    for (const auto& p : unit.params)
        ids.add(p.id);
    // Added by hand, since the loop covers only the unit's own parameters.
    ids.add(bypassId);
    return ids;
}

Theme themeWithFaces(const UnitSpec& unit)
{
    auto t = Theme::fromJson(unit.face.themeJson);
    // Before the look-and-feel is built: it keeps a copy.
    t.loadEmbeddedFaces();
    return t;
}

// These bound the scale given to the look-and-feel, not the content's transform: at four times the
// base width the content is drawn at 4 while the look-and-feel is told 3.
constexpr float minUiScale = 0.5f;
constexpr float maxUiScale = 3.0f;
} // namespace

// Defined with the editor, so that the processor's own files need nothing above them.
juce::AudioProcessorEditor* Processor::createEditor()
{
    // The framework's caller takes ownership of the editor.
    return new Editor(*this);
}

Editor::Editor(Processor& p)
    : juce::AudioProcessorEditor(p), processor(p), theme(themeWithFaces(p.unitSpec)),
      lookAndFeel(theme),
      layout(FaceLayout::parse(p.unitSpec.face.controlsJson, hostParameterIds(p.unitSpec),
                               p.unitSpec.face.bindings)),
      menuBar(lookAndFeel, brandWordmark(), p.unitSpec.product.model),
      updateChecker(p.unitSpec.product.id, p.unitSpec.product.version, *this, &lookAndFeel)
{
    // The geometry needs the panel, art and theme sizes before it can answer any question about
    // bounds; the display height can follow only once the display unit exists.
    geometry.panelW = layout.panelMm.x;
    geometry.panelH = layout.panelMm.y;
    geometry.artW = layout.artWidth;
    geometry.artH = layout.artHeight;
    for (const auto& zone : layout.brandZones)
        geometry.brandZones.push_back(zone.rect);
    geometry.sizes = lookAndFeel.theme; // its size tokens

    setLookAndFeel(&lookAndFeel);
    tooltipWindow.setLookAndFeel(&lookAndFeel);

    createFaceplate();
    createDisplayUnit();
    geometry.displayHeight = displayPreferredHeight();

    addAndMakeVisible(content);
    content.addAndMakeVisible(menuBar);
    // Added hidden: layoutContent() decides whether the current shape shows the tray.
    content.addChildComponent(tray);
    // With cropped ears the faceplate becomes a child of the clip component, whose bounds cut off
    // what hangs over. The clip itself takes no clicks but lets its children have them.
    if (earCrop() > 0.0f)
    {
        earClip.setInterceptsMouseClicks(false, true);
        content.addAndMakeVisible(earClip);
        earClip.addAndMakeVisible(*faceplate);
    }
    else
    {
        content.addAndMakeVisible(*faceplate);
    }
    content.addChildComponent(*displayUnit);
    // The display unit asks for the content's background to be painted behind it, so the window's
    // shading continues there.
    displayUnit->setPaintBehind([this](juce::Graphics& g)
                                { content.paintBehind(g, *displayUnit); });
    content.addAndMakeVisible(infoBar);

    // Needs both the faceplate, which knows the finish, and the display unit, which receives it.
    setDisplayFinish(faceplate->finish());
    menuBar.kindLine = processor.unitSpec.product.kind;

    addChildComponent(notices);
    notices.card = lookAndFeel.theme.card;
    notices.ink = lookAndFeel.theme.cardInk;
    notices.button = lookAndFeel.theme.accent;
    notices.textBg = lookAndFeel.theme.window;
    notices.repaint();

    // The menu bar pulls its state through these callbacks when it needs it. Nothing here tells it
    // of a change, which is why the tick compares barSignature() and repaints.
    menuBar.onKey = [this](const juce::String& key) { keyClicked(key); };
    menuBar.presetName = [this] { return processor.presetDisplayName(); };
    menuBar.compareSlot = [this]
    { return processor.getCompareSlot() == Processor::Slot::B ? 1 : 0; };
    menuBar.canUndo = [this] { return canUndoNow(processor); };
    menuBar.canRedo = [this] { return canRedoNow(processor); };
    menuBar.bannerText = [this] { return learnBanner(); };
    menuBar.learnMode = [this] { return isLearnMode(); };
    menuBar.displaysOpen = [this] { return isDisplayOpen(); };
    menuBar.hasDisplays = displayHasContent();

    // MIDI learn reports on the message thread; posting keeps that true whoever calls it.
    lastLearnState = processor.midiLearn.getState();
    // The posted call carries a weak token, so one that runs after the editor has gone finds it
    // expired and does not reach learnStateChanged().
    processor.midiLearn.onChange = [this, token = std::weak_ptr<bool>(alive)]
    {
        runOnMessageThread(alive,
                           [this, token]
                           {
                               if (token.lock() != nullptr)
                                   learnStateChanged();
                           });
    };

    // A starting size only: applyDisplayState() below replaces the height with the one for the
    // actual open state.
    geometry.baseW = geometry.initialBaseW();
    geometry.baseH = geometry.baseHeightFor(true);

    setWantsKeyboardFocus(true);
    setResizable(true, true);

    // Stored as the opposite of the wanted state, so that applyDisplayState() sees a change, lays
    // everything out and gives the editor its first size.
    geometry.displayOpenApplied = !isDisplayOpen();
    applyDisplayState();
}

Editor::~Editor()
{
    // The timer goes first, so no tick can switch the streams back on or touch parts being torn
    // down. The processor outlives the editor, so its callback into this object is cleared as
    // well.
    stopTimer();
    processor.midiLearn.onChange = nullptr;
    processor.taps.streamsOn.exchange(false);
    dismissOpenWindows();
    // The look-and-feel is a member, so components must let go of it before it is destroyed.
    tooltipWindow.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void Editor::dismissOpenWindows()
{
    // Our popup menus point at the menu bar and at the look-and-feel: close them now. The
    // framework only offers closing every open menu; while one of ours is open, no other menu
    // of this process can be (menus are modal).
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
    alert.reset();
    chooser.reset();
}

//==================================================================================================
// The faceplate

void Editor::createFaceplate()
{
    faceplate =
        std::make_unique<Faceplate>(processor, *this, lookAndFeel, processor.unitSpec.face, layout);
}

//==================================================================================================
// The display unit's side.

void Editor::createDisplayUnit()
{
    displayUnit = std::make_unique<DisplayUnit>(processor, *this, lookAndFeel, layout,
                                                processor.unitSpec.face.displays);
}

bool Editor::displayHasContent() const
{
    // A unit without displays reports a height of zero; it then counts as closed in
    // isDisplayOpen() whatever the stored property says.
    return displayUnit->preferredHeight() > 0.0f;
}

float Editor::displayPreferredHeight() const
{
    return displayUnit->preferredHeight();
}

bool Editor::displayWantsSamples() const
{
    return displayUnit->wantsSamples();
}

void Editor::feedDisplay(const UiFeed& feed)
{
    displayUnit->feed(feed);
}

void Editor::setDisplaySideBySide(bool sideBySide)
{
    // layoutContent() passes the value on each layout, so only a change costs anything. resized()
    // is called by hand because the flag alone does not alter the bounds.
    if (displayUnit->sideBySide != sideBySide)
    {
        displayUnit->sideBySide = sideBySide;
        displayUnit->resized();
        displayUnit->repaint();
    }
}

void Editor::setDisplayFinish(juce::Colour finish)
{
    displayUnit->setFinish(finish);
}

void Editor::repaintDisplay()
{
    displayUnit->repaint();
}

//==================================================================================================
// Layout and scaling

bool Editor::isDisplayOpen() const
{
    // Open unless a stored value says otherwise. The value lives in the processor, so a newly
    // created editor finds it again.
    const auto open = static_cast<bool>(processor.getViewProperty("displayOpen", true));
    return open && displayHasContent();
}

void Editor::setDisplayOpen(bool open)
{
    processor.setViewProperty("displayOpen", open);
    applyDisplayState();
}

// Brings the window in line with the stored open state while keeping its zoom. With a base width
// of 1000 and a window of 1500 the scale is 1.5, so a base height going from 400 to 600 makes the
// window 900 high.
void Editor::applyDisplayState()
{
    const auto open = isDisplayOpen();
    // A width of zero means the first call, which must go through even without a change of state.
    const auto w = getWidth();
    if (open == geometry.displayOpenApplied && w > 0)
        return;

    const auto scale = w > 0 ? static_cast<double>(w) / geometry.baseW : 1.0;
    geometry.displayOpenApplied = open;
    // Set before layoutContent() and applyResizeLimits(), as both work from the base height.
    geometry.baseH = geometry.baseHeightFor(open);
    layoutContent();
    displayUnit->setVisible(open);

    applyResizeLimits();
    const auto room = geometry.maximumSizeWithin(screenRoom());
    // Each side is capped by the screen's room, so opening the display on a small screen can lower
    // the zoom.
    setSize(juce::jmin(room.getWidth(), EditorGeometry::nearest(geometry.baseW * scale)),
            juce::jmin(room.getHeight(), EditorGeometry::nearest(geometry.baseH * scale)));
    menuBar.repaint();
}

void Editor::applyResizeLimits()
{
    const auto minSize = geometry.minimumSize();
    const auto maxSize = geometry.maximumSizeWithin(screenRoom());
    setResizeLimits(minSize.getWidth(), minSize.getHeight(), maxSize.getWidth(),
                    maxSize.getHeight());
    // The ratio comes from the current base size, so the limits must be applied again after each
    // change of base height.
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio(static_cast<double>(geometry.baseW) / geometry.baseH);
}

// The largest editor size the screen can take, in the editor's own pixels, or an empty rectangle
// when no usable display is known.
juce::Rectangle<int> Editor::screenRoom() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Before it is showing, the editor has no meaningful screen position, so the primary display
    // stands for it.
    const auto* display =
        isShowing() ? displays.getDisplayForRect(getScreenBounds()) : displays.getPrimaryDisplay();
    if (display == nullptr || display->userArea.isEmpty())
        return {};

    // The frame a window manager draws around the window (its title bar), when it says. What a
    // host puts beside the editor is not known here: its window follows the editor's size.
    int extraW = 0, extraH = 0;
    if (auto* top = getTopLevelComponent())
        if (auto* peer = top->getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
            {
                extraW = frame->getLeftAndRight();
                extraH = frame->getTopAndBottom();
            }
    // A host that scales the editor shows each of its pixels larger.
    const auto scale =
        juce::jmax(0.01f, juce::Component::getApproximateScaleFactorForComponent(this));
    const auto area = display->userArea;
    // Truncates, so the result never exceeds the room: a height of 1040 with a 40 pixel frame at
    // scale 1.25 gives 800. At least 1 is returned even if the frame is larger than the screen.
    const auto fit = [scale](int side, int extra)
    { return juce::jmax(1, static_cast<int>(static_cast<float>(side - extra) / scale)); };
    return {0, 0, fit(area.getWidth(), extraW), fit(area.getHeight(), extraH)};
}

// Only ever shrinks; a window that already fits keeps its size.
void Editor::fitToScreen()
{
    const auto room = geometry.maximumSizeWithin(screenRoom());
    if (getWidth() > room.getWidth() || getHeight() > room.getHeight())
        setSize(room.getWidth(), room.getHeight());
}

// Places everything in base units. The zoom is left to resized(), so this needs to run only when
// the base size or shape changes.
void Editor::layoutContent()
{
    content.setBounds(0, 0, geometry.baseW, geometry.baseH);
    menuBar.setBounds(geometry.menuBarBounds());

    const auto s = shape();
    tray.setVisible(s == EditorGeometry::tall || s == EditorGeometry::small);
    tray.tall = s == EditorGeometry::tall;
    tray.earWidth = lookAndFeel.theme.earWidth;
    tray.setBounds(geometry.trayBounds());

    const auto face = geometry.faceBounds();
    if (face.clipped)
        earClip.setBounds(face.clip);
    // When the ears are cropped these bounds are relative to earClip, the faceplate's parent in
    // that case.
    faceplate->setBounds(face.face);

    // Set before the bounds, so that a resize they trigger already uses the right arrangement.
    setDisplaySideBySide(s == EditorGeometry::tall);
    displayUnit->setBounds(geometry.displayBounds());
    displayUnit->invalidatePlate(); // the window's shading behind it follows the content's height

    infoBar.setBounds(geometry.infoBarBounds());
}

void Editor::resized()
{
    // The width alone sets the zoom; the fixed aspect ratio makes the height follow. A window of
    // 1500 on a base of 1000 scales the content by 1.5.
    const auto s = static_cast<float>(getWidth()) / static_cast<float>(geometry.baseW);
    content.setTransform(juce::AffineTransform::scale(s));
    lookAndFeel.setUiScale(juce::jlimit(minUiScale, maxUiScale, s));
    // A child of the editor and not of the content, so it covers the window in unscaled pixels.
    notices.setBounds(getLocalBounds());
}

void Editor::visibilityChanged()
{
    updateTimer();
}

void Editor::parentHierarchyChanged()
{
    updateTimer();
    // The window and screen are settled only once the editor has a parent, so the hints and the
    // size limits are renewed here.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        embeddedHints.attach();
    // A size restored by a host for a larger screen, or a window moved to a smaller one.
    if (getWidth() > 0)
    {
        applyResizeLimits();
        fitToScreen();
    }
}

void Editor::updateTimer()
{
    if (isShowing())
    {
        if (!isTimerRunning())
        {
            // Restarted with the timer, so the first tick after a hidden spell doesn't report that
            // whole spell as elapsed time. A timer already running keeps its own.
            lastTick = juce::Time::getMillisecondCounterHiRes();
            startTimerHz(tickHz);
        }
    }
    else
    {
        stopTimer();
    }
}

//==================================================================================================
// The tick

void Editor::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Seconds since the previous tick, measured because timers run late; the nominal period stands
    // in when there is no earlier time.
    const auto dt = lastTick > 0.0 ? static_cast<float>((now - lastTick) / 1000.0) : 1.0f / tickHz;
    lastTick = now;

    // The property can change without setDisplayOpen(), since it belongs to the processor; this
    // picks the change up within a tick.
    if (isDisplayOpen() != geometry.displayOpenApplied)
        applyDisplayState();

    // Renewed on each tick, as both conditions can change; samples are requested only while an
    // open display wants them.
    processor.taps.streamsOn.exchange(geometry.displayOpenApplied && displayWantsSamples());

    // Drained once per tick, with the one feed shared by the faceplate and the display, so both
    // show the same stretch of audio.
    const auto n = tickBuffers.drain(processor.taps);
    lastFeed = tickBuffers.feed(processor.getSampleRate(), dt, n);

    faceplate->feed(lastFeed);
    if (geometry.displayOpenApplied)
        feedDisplay(lastFeed);

    const auto signature = barSignature();
    if (signature != lastBarSignature)
    {
        lastBarSignature = signature;
        menuBar.repaint();
    }

    if (armedParam().isNotEmpty() || isLearnMode())
    {
        faceplate->repaint();
        repaintDisplay();
        // Only the MIDI key's area of the menu bar is repainted here, not the whole bar.
        menuBar.repaint(EditorGeometry::nearest(menuBar.keyArea("MIDI")));
    }

    juce::String tip;
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    // The desktop's mouse is shared by all windows of the process, so a component outside this
    // editor must not supply the help text.
    if (under != nullptr && (under == this || isParentOf(under)))
        if (auto* client = dynamic_cast<juce::TooltipClient*>(under))
            tip = client->getTooltip().replace("\n", "   ");
    // With nothing to explain the tip is empty, and InfoBar::paint() shows its general hint
    // instead.
    if (tip != infoBar.text)
    {
        infoBar.text = tip;
        infoBar.repaint();
    }

    repaintFallback.tick();
}

juce::String Editor::barSignature() const
{
    // Qualified, because the member of the same name would otherwise hide the free function.
    return qelmora::hw::barSignature(processor, learnBanner());
}

//==================================================================================================
// Painting

void Editor::paint(juce::Graphics& g)
{
    const auto window = lookAndFeel.theme.window;
    if (!window.isTransparent())
        g.fillAll(window);
}

void Editor::Content::paint(juce::Graphics& g)
{
    const auto window = editor.lookAndFeel.theme.window;
    g.setGradientFill(juce::ColourGradient::vertical(window, 0.0f, window.darker(0.5f),
                                                     static_cast<float>(getHeight())));
    g.fillAll();
}

void Editor::Content::paintBehind(juce::Graphics& g, const juce::Component& child)
{
    const juce::Graphics::ScopedSaveState state(g);
    // For a child at (20, 300) the origin moves to (-20, -300), so the gradient still spans the
    // full content height and meets its surroundings without a seam. The clip follows the shift
    // because the child's bounds are in content coordinates. The child must be a direct child of
    // the content.
    g.setOrigin(-child.getPosition());
    g.reduceClipRegion(child.getBounds());
    paint(g);
}

void Editor::InfoBar::paint(juce::Graphics& g)
{
    const auto& t = editor.lookAndFeel.theme;
    const auto b = getLocalBounds().toFloat();
    // One pixel less than the bounds: the outline starts half a pixel in and is one pixel wide, so
    // its far edge ends exactly on the bounds.
    const auto w1 = juce::jmax(0.0f, b.getWidth() - 1.0f);
    const auto h1 = juce::jmax(0.0f, b.getHeight() - 1.0f);
    g.setColour(juce::Colour(0xff0d0e10));
    g.fillRoundedRectangle(b.getX(), b.getY(), w1, h1, 6.0f);
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.drawRoundedRectangle(b.getX() + 0.5f, b.getY() + 0.5f, w1, h1, 6.0f, 1.0f);

    constexpr float inset = 14.0f;
    constexpr float labelMax = 44.0f;
    const auto x = b.getX() + inset;
    const auto iw = juce::jmax(b.getWidth() - 2.0f * inset, 0.0f);
    const auto labelW = juce::jmin(iw, labelMax);

    auto label = t.font(8.5f, true).withExtraKerningFactor(0.2f);
    g.setFont(label);
    g.setColour(t.keyInk);
    g.drawText("HELP", juce::Rectangle<float>(x, b.getY(), labelW, b.getHeight()),
               juce::Justification::centredLeft, true);

    const auto model = editor.processor.unitSpec.product.model.toUpperCase();
    // The model name may take only what the label leaves. In a bar 600 wide, iw is 572; a name 60
    // wide gets 64, and the help text is left 572 - 44 - 64 - 12 = 452.
    const auto rw = juce::jmin(label.getStringWidthFloat(model) + 4.0f, iw - labelW);
    g.setColour(t.inkDim);
    g.drawText(model,
               juce::Rectangle<float>(x + iw - rw, b.getY(), juce::jmax(0.0f, rw), b.getHeight()),
               juce::Justification::centredRight, true);

    g.setFont(t.font(10.0f, false));
    g.setColour(t.keyInk.withAlpha(0.85f));
    const auto body =
        text.isNotEmpty()
            ? text
            : juce::String(
                  "Point at any control to see what it does. Drag a knob up or down, Shift "
                  "for fine, double-click to reset. Right-click any control to MIDI learn.");
    const auto bodyArea =
        juce::Rectangle<float>(x + labelW, b.getY(), juce::jmax(iw - labelW - rw - 12.0f, 0.0f),
                               b.getHeight())
            .toNearestInt();
    // One line only, squeezed to at most 80 percent of its width before the text is cut short.
    g.drawFittedText(body, bodyArea, juce::Justification::centredLeft, 1, 0.8f);
}

void Editor::Tray::paint(juce::Graphics& g)
{
    // The flag is set by layoutContent(), which shows the tray only in the tall and small shapes.
    if (tall)
        paintSlot(g);
    else
        paintShelf(g);
}

void Editor::Tray::paintSlot(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto bounds = getLocalBounds().toFloat();

    // A sideways gradient, dark at both edges and lighter from 12 to 88 percent, which makes the
    // slot look recessed.
    juce::ColourGradient body(juce::Colour(0xff141518), 0.0f, 0.0f, juce::Colour(0xff141518), w,
                              0.0f, false);
    body.addColour(0.12, juce::Colour(0xff1d1f23));
    body.addColour(0.88, juce::Colour(0xff1d1f23));
    g.setGradientFill(body);
    g.fillRoundedRectangle(bounds, 8.0f);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.drawHorizontalLine(1, 8.0f, w - 8.0f);
    g.setColour(juce::Colour(0xff050506));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 8.0f, 1.0f);

    // A rail with ribs, a highlight and a screw; top at y, the screw centred on the rail.
    const auto rail = [&](float y)
    {
        g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff2a2c30), y,
                                                         juce::Colour(0xff1a1b1e), y + 26.0f));
        g.fillRoundedRectangle(8.0f, y, w - 16.0f, 26.0f, 4.0f);
        g.setColour(juce::Colours::white.withAlpha(0.03f));
        for (float x = 8.0f; x < w - 8.0f; x += 3.0f)
            g.fillRect(x, y, 1.0f, 26.0f);
        g.setColour(juce::Colours::white.withAlpha(0.1f));
        g.drawHorizontalLine(static_cast<int>(y), 10.0f, w - 10.0f);

        // Comes to w / 2 - 5, so the 10 wide screw is centred: for w = 100 it spans 45 to 55.
        // Eight pixels above and below centre it in the 26 high rail.
        const auto sx = (w - 16.0f) * 0.5f + 8.0f - 5.0f;
        const auto sy = y + 8.0f; // screw top
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd9dde1), sx + 3.5f, sy + 3.0f,
                                               juce::Colour(0xff3a3d42), sx + 10.0f, sy + 10.0f,
                                               true));
        g.fillEllipse(sx, sy, 10.0f, 10.0f);
        juce::Path slot;
        // Built around the origin so that the rotation turns it about its own middle; the
        // translation then moves it to the screw's centre.
        slot.addRectangle(-3.5f, -0.6f, 7.0f, 1.2f);
        g.setColour(juce::Colour(0xff2a2c2f));
        g.fillPath(slot, juce::AffineTransform::rotation(-0.61f).translated(sx + 5.0f, sy + 5.0f));
    };
    rail(8.0f);
    // 34 is the rail's height of 26 plus the same margin of 8 as at the top.
    rail(h - 34.0f);
}

void Editor::Tray::paintShelf(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto bounds = getLocalBounds().toFloat();

    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff26282c), 0.0f,
                                                     juce::Colour(0xff121315), h));
    g.fillRoundedRectangle(bounds, 3.0f);
    g.setColour(juce::Colours::white.withAlpha(0.018f));
    for (float x = 0.0f; x < w; x += 4.0f)
        g.fillRect(x, 0.0f, 1.0f, h);
    g.setColour(juce::Colours::white.withAlpha(0.22f));
    g.drawHorizontalLine(1, 2.0f, w - 2.0f);
    g.setColour(juce::Colours::black.withAlpha(0.85f));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 3.0f, 1.0f);

    g.setColour(juce::Colours::black.withAlpha(0.18f));
    g.drawVerticalLine(static_cast<int>(earWidth), 1.0f, h - 1.0f);
    g.drawVerticalLine(static_cast<int>(w - earWidth), 1.0f, h - 1.0f);

    // Four holes, two centred in each ear: with an ear width of 40 the left ones span 10 to 30.
    // The rows mirror each other, 12 from the top and 12 from the bottom, and lineY is the hole's
    // lower edge, where the highlight goes.
    for (const auto sx : {earWidth / 2.0f - 10.0f, w - earWidth / 2.0f - 10.0f})
        for (const auto& [sy, lineY] : {std::pair{12.0f, 22.0f}, std::pair{h - 22.0f, h - 12.0f}})
        {
            g.setColour(juce::Colour(0xff050506));
            g.fillRoundedRectangle(sx, sy, 20.0f, 10.0f, 5.0f);
            g.setColour(juce::Colours::white.withAlpha(0.18f));
            g.drawHorizontalLine(static_cast<int>(lineY), sx + 4.0f, sx + 16.0f);
        }
}

} // namespace qelmora::hw
