// What the menu bar's keys open, the keyboard shortcuts, and the preset choosers. Every popup,
// alert and chooser is asynchronous; its result is dropped when the editor has gone by then.

#include "client/hw/editor/HwEditor.h"

#include "client/hw/processor/HwProcessor.h"
#include "client/hw/state/HwPresetFile.h"

#include <map>

namespace qelmora::hw
{

namespace
{
constexpr int popupItemBaseHeight = 28;
// In units of scale, not pixels: with a base width of 1000, a window 1253 wide has scale 1.253 and
// still counts as 125 %, while 1265 does not. Window sizes are whole pixels, so an exact
// comparison could miss the size that was just chosen.
constexpr double windowSizeTolerance = 0.01;
// Built from its code point, so the text does not depend on the encoding the source is read in.
const juce::String ellipsis = juce::String::charToString(static_cast<juce::juce_wchar>(0x2026));

// File-browser flags of the two choosers.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode |
                          juce::FileBrowserComponent::canSelectFiles |
                          juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int loadFlags =
    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// The maker shown in the about box: the build's product settings.
#if defined(JucePlugin_Manufacturer) && defined(JucePlugin_ManufacturerWebsite)
constexpr const char* makerName = JucePlugin_Manufacturer;
constexpr const char* makerAddress = JucePlugin_ManufacturerWebsite;
#else
constexpr const char* makerName = "Qelmora";
constexpr const char* makerAddress = "";
#endif
} // namespace

// Sizes up to 100 % pass without looking at the room, so a small screen still leaves the normal
// size and the smaller ones selectable. Only enlargements are measured.
bool Editor::fitsScreen(double k, juce::Rectangle<int> room) const
{
    return k <= 1.0 || geometry.fitsWithin(k, room);
}

int Editor::popupItemHeight() const
{
    return EditorGeometry::nearest(lookAndFeel.getUiScale() * popupItemBaseHeight);
}

// The one dispatcher for key names. The menu bar's names, the shortcuts in keyPressed and the main
// menu's Manual item all go through it, so each action has a single path. A name it does not know
// only causes a repaint.
void Editor::keyClicked(const juce::String& key)
{
    const auto area = menuBar.keyArea(key);
    // Both keys share one builder and one handler; PRESET just leaves out the command items at the
    // end. The ids therefore mean the same in either menu.
    if (key == "MENU" || key == "PRESET")
        showMenuAt(buildMainMenu(key == "MENU"), area, [this](int id) { chooseMainItem(id); });
    else if (key == "PREV")
        processor.stepPreset(-1);
    else if (key == "NEXT")
        processor.stepPreset(1);
    else if (key == "A")
        processor.selectCompareSlot(Processor::Slot::A);
    else if (key == "B")
        processor.selectCompareSlot(Processor::Slot::B);
    else if (key == "COPY")
        processor.copyAToB();
    else if (key == "UNDO")
        processor.undoHistory.undo();
    else if (key == "REDO")
        processor.undoHistory.redo();
    else if (key == "SAVE")
        launchSaveChooser();
    else if (key == "MIDI")
        showMenuAt(buildMidiMenu(), area, [this](int id) { chooseSettingsItem(id); });
    else if (key == "VIEW")
        setDisplayOpen(!isDisplayOpen());
    else if (key == "SETTINGS")
        showMenuAt(buildSettingsMenu(), area, [this](int id) { chooseSettingsItem(id); });
    else if (key == "HELP")
        openManual();
    menuBar.repaint();
}

// Shows a menu and returns at once. The callback may hold a bare pointer to the editor, because it
// is called only after the check that the editor still exists. It is also called with 0 when the
// menu is dismissed, so each handler must let 0 pass without effect.
void Editor::showMenuAt(juce::PopupMenu menu, juce::Rectangle<float> keyArea,
                        std::function<void(int)> onResult)
{
    menu.setLookAndFeel(&lookAndFeel);
    // The editor, not the menu bar, is the target: the framework scales a menu by its target's
    // transform, and the look-and-feel already scales it by the content's.
    auto options = juce::PopupMenu::Options().withTargetComponent(this).withStandardItemHeight(
        popupItemHeight());
    // Has to follow withTargetComponent, which sets the target area to the whole component; set
    // earlier, the key's area would be overwritten. An empty area keeps the editor's bounds as the
    // target.
    if (keyArea.getWidth() > 0.0f && keyArea.getHeight() > 0.0f)
        options = options.withTargetScreenArea(
            menuBar.localAreaToGlobal(EditorGeometry::nearest(keyArea)));

    // Counted up before the menu is shown and down once in its callback, so the two stay in
    // balance for every menu, dismissed ones included.
    ++openMenus;
    menu.showMenuAsync(options,
                       [safe = juce::Component::SafePointer<Editor>(this),
                        onResult = std::move(onResult)](int result)
                       {
                           if (safe == nullptr)
                               return;
                           // Lowered before the handler runs, so the handler already sees this
                           // menu as closed.
                           --safe->openMenus;
                           onResult(result);
                       });
}

// Besides building the menu, this refreshes userPresetFiles and userPresetsCut. chooseMainItem
// turns an id back into a file through that list, so the menu has to be built before its result
// can be handled.
juce::PopupMenu Editor::buildMainMenu(bool full)
{
    juce::PopupMenu menu;
    const auto& unit = processor.unitSpec;
    const auto userActive = processor.getUserPresetName().isNotEmpty();
    const auto current = processor.getCurrentProgram();

    // Factory presets; a "Category / Name" goes into the category's sub-menu.
    std::vector<std::pair<juce::String, juce::PopupMenu>> categories;
    // The order holds indices into unit.presets. Ids are made from the index, not from the
    // position in the menu: preset 4 gets id 5 wherever it is listed, and chooseMainItem subtracts
    // the 1 again. The offset keeps preset 0 apart from the 0 of a dismissed menu.
    for (const auto i : processor.programs().order())
    {
        // An index outside the preset list is skipped; the test on the signed value comes before
        // the cast to size_t, which would turn a negative one into a huge index.
        if (i < 0 || i >= static_cast<int>(unit.presets.size()))
            continue;
        const auto& name = unit.presets[static_cast<size_t>(i)].name;
        // A loaded user preset takes the tick, so no factory preset is ticked beside it even
        // though the program number still names one.
        const auto ticked = !userActive && i == current;
        // Splits at the first separator only: "Bass / Deep" is cut at 4, giving category "Bass"
        // and, from position 7, the item "Deep". "Bass / Deep / Dark" becomes "Deep / Dark" under
        // "Bass".
        const auto cut = name.indexOf(" / ");
        if (cut < 0)
        {
            menu.addItem(i + 1, name, true, ticked);
            continue;
        }
        const auto category = name.substring(0, cut);
        // A linear search over a vector keeps the categories in the order in which they first
        // appear; a sorted map would rearrange them.
        auto found = std::find_if(categories.begin(), categories.end(),
                                  [&](const auto& c) { return c.first == category; });
        if (found == categories.end())
        {
            categories.emplace_back(category, juce::PopupMenu());
            // Looked up afresh, since emplace_back may move the vector's storage and leave the old
            // iterator invalid.
            found = categories.end() - 1;
        }
        found->second.addItem(i + 1, name.substring(cut + 3), true, ticked);
    }
    if (!categories.empty())
    {
        menu.addSeparator();
        for (auto& [category, sub] : categories)
            menu.addSubMenu(category, sub);
    }

    // User presets: the files in the preset folder, in natural order, case ignored.
    const auto& product = unit.product;
    auto files = PresetFile::defaultFolder(product).findChildFiles(juce::File::findFiles, false,
                                                                   "*" + product.presetExtension,
                                                                   juce::File::FollowSymlinks::yes);
    // Natural order puts "Pad 2" before "Pad 10". Sorting comes before the cut below, so the files
    // kept are the first ones in the order the user sees.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFileName().compareNatural(b.getFileName(), false) < 0; });
    // The cap also bounds the ids handed out below: the last is firstUserPresetItem +
    // maxUserPresets - 1, and it must stay below resetItem or chooseMainItem would take a file for
    // a command.
    userPresetsCut = files.size() > maxUserPresets;
    if (userPresetsCut)
        files.removeRange(maxUserPresets, files.size() - maxUserPresets);
    // Kept as it was shown, so a file added to the folder while the menu is open cannot shift
    // which preset an id stands for.
    userPresetFiles = files;

    juce::PopupMenu user;
    const auto userName = processor.getUserPresetName();
    for (int j = 0; j < userPresetFiles.size(); ++j)
    {
        const auto name = userPresetFiles.getReference(j).getFileNameWithoutExtension();
        user.addItem(firstUserPresetItem + j, name, true, name == userName);
    }
    // Lines that only inform carry -1 and are disabled, so they cannot be chosen; 0 is not usable
    // as an item id because it means "dismissed".
    if (userPresetFiles.isEmpty())
        user.addItem(-1, "No saved presets yet", false, false);
    if (userPresetsCut)
        user.addItem(-1, "Only the first " + juce::String(maxUserPresets) + " presets are listed",
                     false, false);
    menu.addSeparator();
    menu.addSubMenu("User", user);

    if (full)
    {
        const auto& learn = processor.midiLearn;
        menu.addSeparator();
        menu.addItem(resetItem, "Reset to default");
        menu.addItem(savePresetItem, "Save preset" + ellipsis);
        menu.addItem(loadPresetItem, "Load preset" + ellipsis);
        menu.addItem(presetsFolderItem, "Open presets folder");
        menu.addSeparator();
        menu.addItem(mainLearnItem, "MIDI Learn", true, learn.isLearnMode());
        menu.addItem(mainClearItem, "Clear all MIDI mappings", !learn.getMappings().empty(), false);
        menu.addSeparator();
        menu.addItem(updatesItem, "Check for updates" + ellipsis);
        menu.addItem(manualItem, "Manual", product.manualUrl.isNotEmpty(), false);
    }
    return menu;
}

// Reads the id by range: from 1 up to firstUserPresetItem a factory preset, from there up to
// resetItem a user preset, and from resetItem on a command. New ids must respect these borders, as
// the tests run in that order.
void Editor::chooseMainItem(int id)
{
    if (id < 1)
        return;
    if (id < firstUserPresetItem)
    {
        processor.setCurrentProgram(id - 1);
    }
    else if (id < resetItem)
    {
        const auto j = id - firstUserPresetItem;
        if (j < userPresetFiles.size())
            loadPresetFile(userPresetFiles[j]);
    }
    else
    {
        switch (id)
        {
        case resetItem:
            processor.programs().resetToDefaults();
            break;
        case savePresetItem:
            launchSaveChooser();
            break;
        case loadPresetItem:
            launchLoadChooser();
            break;
        case presetsFolderItem:
            openPresetsFolder();
            break;
        case mainLearnItem:
            toggleLearnMode();
            break;
        case mainClearItem:
            processor.midiLearn.clearAllMappings();
            break;
        case updatesItem:
            updateChecker.checkNow();
            break;
        case manualItem:
            keyClicked("HELP");
            break;
        default:
            break;
        }
    }
    // These repaints come before a chooser has a result; savePresetFile and loadPresetFile repaint
    // the menu bar themselves when it arrives.
    menuBar.repaint();
    faceplate->repaint();
    repaintDisplay();
}

// Uses the same ids as the settings menu, which is why chooseSettingsItem handles the results of
// both.
juce::PopupMenu Editor::buildMidiMenu() const
{
    juce::PopupMenu menu;
    const auto& learn = processor.midiLearn;
    menu.addItem(learnModeItem, "MIDI Learn", true, learn.isLearnMode());
    menu.addItem(-1, "Or right-click any control", false, false);
    menu.addSeparator();
    menu.addItem(clearMappingsItem, "Clear all MIDI mappings", !learn.getMappings().empty(), false);
    return menu;
}

juce::PopupMenu Editor::buildSettingsMenu()
{
    const auto& learn = processor.midiLearn;
    const auto& product = processor.unitSpec.product;

    juce::PopupMenu sizes;
    // Taken from the window's present width, so a size set by dragging is judged too; if it is
    // near none of the listed sizes, nothing is ticked.
    const auto scale = static_cast<double>(getWidth()) / geometry.baseW;
    const auto room = screenRoom();
    for (const auto id : windowSizeItems)
    {
        // A size id is 100 plus the percentage: 250 would stand for 150 % and k = 1.5.
        // chooseSettingsItem decodes it with the same formula, so both must change together.
        const auto k = (id - 100) / 100.0;
        sizes.addItem(id, juce::String(id - 100) + " %", fitsScreen(k, room),
                      std::abs(scale - k) < windowSizeTolerance);
    }

    juce::PopupMenu menu;
    menu.addSubMenu("Window size", sizes);
    menu.addItem(displaysItem, "Show displays and advanced", displayHasContent(), isDisplayOpen());
    menu.addSeparator();
    menu.addSectionHeader("MIDI");
    menu.addItem(learnModeItem, "MIDI Learn", true, learn.isLearnMode());
    menu.addItem(clearMappingsItem, "Clear all MIDI mappings", !learn.getMappings().empty(), false);
    menu.addSeparator();
    qelnotices::addMenuItem(menu, notices, noticesItem);
    menu.addSeparator();
    menu.addItem(aboutItem, "About " + product.model + ellipsis);
    menu.addItem(-1, "Version " + product.version, false, false);
    return menu;
}

void Editor::chooseSettingsItem(int id)
{
    switch (id)
    {
    case aboutItem:
        showAbout();
        return;
    case clearMappingsItem:
        processor.midiLearn.clearAllMappings();
        repaintLearnParts();
        return;
    case learnModeItem:
        toggleLearnMode();
        repaintLearnParts();
        return;
    case displaysItem:
        setDisplayOpen(!isDisplayOpen());
        return;
    case noticesItem:
        notices.open(); // the item's own action opened it already; opening again only refocuses
        return;
    default:
        // Size ids are not case labels; they leave the switch here and are matched by the loop
        // below. An id found in neither place, such as the 0 of a dismissed menu, does nothing.
        break;
    }
    for (const auto sizeId : windowSizeItems)
        if (id == sizeId)
        {
            const auto k = (id - 100) / 100.0;
            // Tested again although the menu disabled sizes that did not fit, because the room may
            // have changed while the menu was open.
            if (fitsScreen(k, screenRoom()))
            {
                const auto size = geometry.sizeAt(k);
                setSize(size.getWidth(), size.getHeight());
            }
        }
}

void Editor::toggleLearnMode()
{
    auto& learn = processor.midiLearn;
    learn.setLearnMode(!learn.isLearnMode());
}

void Editor::repaintLearnParts()
{
    faceplate->repaint();
    repaintDisplay();
    menuBar.repaint();
}

// Returns true only for keys it used, so that others can travel on to the parent components.
// Escape is taken only while learning is active.
bool Editor::keyPressed(const juce::KeyPress& key)
{
    auto& learn = processor.midiLearn;
    if (key.getKeyCode() == juce::KeyPress::escapeKey &&
        (learn.getState() != MidiLearn::State::idle || learn.isLearnMode()))
    {
        learn.setLearnMode(false);
        learn.cancel();
        return true;
    }

    // By key code, not by character: with Ctrl held, X11 gives control characters as text.
    const auto mods = key.getModifiers();
    // Command means Ctrl except on macOS. Alt is ruled out because AltGr can be reported as Ctrl
    // with Alt, and typing a character that way must not trigger undo.
    if (!mods.isCommandDown() || mods.isAltDown())
        return false;
    // Key codes of letters may come in upper case; lowering them lets one comparison serve with
    // and without Shift.
    const auto code =
        juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(key.getKeyCode()));
    if (code == 'z')
    {
        keyClicked(mods.isShiftDown() ? "REDO" : "UNDO");
        return true;
    }
    if (code == 'y' && !mods.isShiftDown())
    {
        keyClicked("REDO");
        return true;
    }
    return false;
}

//==================================================================================================
// Choosers and alerts

void Editor::launchSaveChooser()
{
    const auto& product = processor.unitSpec.product;
    const auto folder = PresetFile::ensureDefaultFolder(product);
    launchChooser(
        {"Save preset", saveFlags, "*" + product.presetExtension,
         folder.getChildFile(PresetFile::suggestedFileName(processor.presetDisplayName()) +
                             product.presetExtension)},
        [this](const juce::File& f) { savePresetFile(f); });
}

void Editor::launchLoadChooser()
{
    const auto& product = processor.unitSpec.product;
    launchChooser({"Load preset", loadFlags, "*" + product.presetExtension,
                   PresetFile::ensureDefaultFolder(product)},
                  [this](const juce::File& f) { loadPresetFile(f); });
}

void Editor::launchChooser(const ChooserRequest& request,
                           std::function<void(const juce::File&)> onFile)
{
    // The chooser must outlive this call, since its window is still open when launchAsync returns;
    // hence the member. Launching another one destroys the previous chooser.
    chooser = std::make_unique<juce::FileChooser>(request.title, request.initial, request.wildcard,
                                                  true, false, nullptr);
    chooser->launchAsync(request.flags,
                         [safe = juce::Component::SafePointer<Editor>(this),
                          onFile = std::move(onFile)](const juce::FileChooser& fc)
                         {
                             const auto result = fc.getResult();
                             // A cancelled chooser yields an empty File, which is told apart here
                             // from a real choice.
                             if (safe != nullptr && result != juce::File())
                                 onFile(result);
                         });
}

// A failure is shown to the user and also returned. The menu bar is repainted in either case, as
// it shows the preset's name.
bool Editor::savePresetFile(const juce::File& file)
{
    const auto outcome = PresetFile::save(processor, file);
    if (!outcome.ok)
        showMessage("The preset was not saved", outcome.message);
    menuBar.repaint();
    return outcome.ok;
}

bool Editor::loadPresetFile(const juce::File& file)
{
    const auto outcome = PresetFile::load(processor, file);
    if (!outcome.ok)
        showMessage("The preset was not loaded", outcome.message);
    menuBar.repaint();
    return outcome.ok;
}

// Holds one alert at a time: a new message replaces, and so deletes, one that is still open.
void Editor::showMessage(const juce::String& title, const juce::String& text)
{
    // The editor owns its alert, so an alert left open goes with the editor.
    alert =
        std::make_unique<juce::AlertWindow>(title, text, juce::MessageBoxIconType::NoIcon, this);
    alert->setLookAndFeel(&lookAndFeel);
    alert->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey),
                     juce::KeyPress(juce::KeyPress::escapeKey));
    // Used only to compare identity and never dereferenced. If a newer message has taken the
    // alert's place, the comparison fails and the newer one is left alone.
    auto* shown = alert.get();
    alert->enterModalState(true,
                           juce::ModalCallbackFunction::create(
                               [safe = juce::Component::SafePointer<Editor>(this), shown](int)
                               {
                                   // Freed after the modal loop is done with it, and only if it is
                                   // ours still.
                                   if (safe != nullptr && safe->alert.get() == shown)
                                       juce::MessageManager::callAsync(
                                           [safe, shown]
                                           {
                                               // Checked a second time because this runs in a later
                                               // message; by then the editor may be gone or may
                                               // show another alert.
                                               if (safe != nullptr && safe->alert.get() == shown)
                                                   safe->alert.reset();
                                           });
                               }),
                           false);
}

void Editor::showAbout()
{
    const auto& product = processor.unitSpec.product;
    showMessage(product.model,
                "Version " + product.version + "\n" + makerName + "\n" + makerAddress);
}

void Editor::openWithSystem(const juce::String& target)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework's opener here runs a shell command line built from the text; the opener is
    // started with the text as one argument instead, so no shell ever reads it.
    if (opener != nullptr)
        opener->isRunning(); // collects a finished opener
    opener = std::make_unique<juce::ChildProcess>();
    // The flags of 0 ask for no output pipes. Nothing here reads the program's output, and an
    // unread pipe could fill up and stall it.
    opener->start(juce::StringArray{"xdg-open", target}, 0);
#else
    // Tells the two kinds of target apart: a manual's address, already checked by openManual,
    // starts this way, and anything else is taken as a path, such as the presets folder.
    if (target.startsWith("https:"))
        juce::URL(target).launchInDefaultBrowser();
    else
        juce::File(target).startAsProcess();
#endif
}

void Editor::openPresetsFolder()
{
    const auto folder = PresetFile::ensureDefaultFolder(processor.unitSpec.product);
    // Without the folder there is nothing to show, so the request ends quietly.
    if (folder.isDirectory())
        openWithSystem(folder.getFullPathName());
}

bool Editor::isOpenableManualAddress(const juce::String& address)
{
    // Only a web address over TLS, with a host and nothing a command line could take apart.
    const juce::URL url(address);
    // The prefix is compared by case, so a scheme in capitals is refused, and a bare scheme fails
    // for lack of a host. The character list is strict: an address whose query joins two
    // parameters with an ampersand is refused as well.
    return address.startsWith("https://") && url.getDomain().isNotEmpty() &&
           !address.containsAnyOf(" \t\r\n\"'`$\\<>|;&");
}

void Editor::openManual()
{
    // Trimmed before the test, since a stray space around the address would otherwise have it
    // refused; the text tested is exactly the text opened. A refused address opens nothing and
    // shows no message.
    const auto address = processor.unitSpec.product.manualUrl.trim();
    if (isOpenableManualAddress(address))
        openWithSystem(address);
}

} // namespace qelmora::hw
