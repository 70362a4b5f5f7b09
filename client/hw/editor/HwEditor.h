#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "client/hw/display/HwDisplayUnit.h"
#include "client/hw/editor/HwEditorGeometry.h"
#include "client/hw/editor/HwEmbeddedSizeHints.h"
#include "client/hw/editor/HwRepaintFallback.h"
#include "client/hw/editor/HwTickBuffers.h"
#include "client/hw/face/HwFaceHost.h"
#include "client/hw/face/HwFaceLayout.h"
#include "client/hw/face/HwFaceplate.h"
#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/face/HwMenuBar.h"
#include "client/hw/look/HwTheme.h"
#include "client/hw/midi/HwMidiLearn.h"
#include "client/notices/NoticesOverlay.h"
#include "client/update/UpdateChecker.h"

#include <functional>
#include <memory>

namespace qelmora::hw
{

class Processor;

// The plug-in's window: menu bar, faceplate (in its tray), display unit and info bar, laid out
// in a fixed base space whose size follows the panel's shape and scaled uniformly to the window.
// A 30 Hz tick drains the audio taps and feeds faceplate and displays while the window shows.
//
// Message thread only. The editor never listens to the processor as a whole: it polls what it
// shows on its tick and listens only where a part binds to one parameter. Every popup, alert and
// chooser it opens is dismissed before its members go, and every asynchronous result checks
// that the editor still exists.
class Editor : public juce::AudioProcessorEditor, public FaceHost, private juce::Timer
{
public:
    explicit Editor(Processor& processor);
    ~Editor() override;

    static constexpr int tickHz = 30;
    static constexpr int tooltipDelayMs = 700;
    static constexpr int learnBannerMs = 2500;
    // User preset items are 10000 + index; the main menu's actions start at 20001.
    static constexpr int maxUserPresets = 10000;

    // Geometry (base coordinates).
    int shape() const { return geometry.shape(); }
    float earCrop() const { return geometry.earCrop(); }
    juce::Rectangle<float> unitArea() const { return geometry.unitArea(); }
    juce::Rectangle<float> trayArea() const { return geometry.trayArea(); }
    juce::Rectangle<float> displayArea() const { return geometry.displayArea(); }
    float faceHeight() const { return geometry.faceHeight(); }
    int baseHeightFor(bool open) const { return geometry.baseHeightFor(open); }
    int getBaseWidth() const { return geometry.baseW; }
    int getBaseHeight() const { return geometry.baseH; }
    const EditorGeometry& getGeometry() const { return geometry; }

    bool isDisplayOpen() const;
    void setDisplayOpen(bool open);
    void applyDisplayState();
    void layoutContent();
    void updateTimer();
    // The work area of the screen the editor is on, less the frame around the editor, in the
    // editor's own pixels; empty when no screen is known. No size larger than this is offered
    // or applied, except the base size.
    juce::Rectangle<int> screenRoom() const;

    // The tick (public for tests and benchmarks, which drive it without a running timer).
    void timerCallback() override;
    juce::String barSignature() const;
    const UiFeed& lastFeedForTest() const { return lastFeed; }
    const juce::String& getInfoText() const { return infoBar.text; }

    // Menus, keys and choosers.
    struct ChooserRequest
    {
        juce::String title;
        int flags = 0;
        juce::String wildcard;
        juce::File initial;
    };
    void keyClicked(const juce::String& key);
    juce::PopupMenu buildMainMenu(bool full);
    void chooseMainItem(int id);
    juce::PopupMenu buildMidiMenu() const;
    juce::PopupMenu buildSettingsMenu();
    void chooseSettingsItem(int id);
    bool keyPressed(const juce::KeyPress& key) override;
    void launchSaveChooser();
    void launchLoadChooser();
    void launchChooser(const ChooserRequest& request,
                       std::function<void(const juce::File&)> onFile);
    bool savePresetFile(const juce::File& file);
    bool loadPresetFile(const juce::File& file);
    void showMessage(const juce::String& title, const juce::String& text);
    void showAbout();
    static bool isOpenableManualAddress(const juce::String& address);
    const juce::Array<juce::File>& getUserPresetFiles() const { return userPresetFiles; }
    bool userPresetListCut() const { return userPresetsCut; }
    juce::AlertWindow* getOpenAlert() const { return alert.get(); }
    juce::FileChooser* getOpenChooser() const { return chooser.get(); }
    MenuBar& getMenuBar() { return menuBar; }
    Faceplate* getFaceplate() const { return faceplate.get(); }
    qelnotices::Overlay& getNotices() { return notices; }
    update::UpdateChecker& getUpdateChecker() { return updateChecker; }
    DisplayUnit* getDisplayUnit() const { return displayUnit.get(); }
    const LookAndFeel& getLookAndFeelOfEditor() const { return lookAndFeel; }

    // Learn interface and tooltips.
    void showLearnMenu(const ControlSpec& spec) override;
    bool isLearnMode() const override;
    void learnClicked(const ControlSpec& spec) override;
    juce::String armedParam() const override;
    juce::String tooltipFor(const ControlSpec& spec) const override;
    juce::String labelFor(const ControlSpec& spec) const;
    juce::PopupMenu learnMenuFor(const ControlSpec& spec) const;
    void chooseLearnItem(const ControlSpec& spec, int id);
    void learnStateChanged();
    juce::String learnBanner() const;
    // The moment the learn state last became learned, high-resolution ms; 0 = never.
    double getLearnedAt() const { return learnedAt; }
    void setLearnedAtForTest(double ms) { learnedAt = ms; }

    // Settings menu item ids. The notices item has an id of its own below the window sizes.
    enum SettingsItem : int
    {
        aboutItem = 1,
        clearMappingsItem = 2,
        learnModeItem = 3,
        displaysItem = 4,
        noticesItem = 5,
    };
    static constexpr int windowSizeItems[] = {175, 200, 225, 250, 300};

    enum MainItem : int
    {
        firstUserPresetItem = 10000,
        resetItem = 20001,
        savePresetItem = 20002,
        loadPresetItem = 20003,
        presetsFolderItem = 20004,
        mainLearnItem = 20005,
        mainClearItem = 20006,
        updatesItem = 20007,
        manualItem = 20008,
    };

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    class Content : public juce::Component
    {
    public:
        explicit Content(Editor& e) : editor(e) {}
        void paint(juce::Graphics& g) override;
        // The background behind a child, in the child's coordinates.
        void paintBehind(juce::Graphics& g, const juce::Component& child);

    private:
        Editor& editor;
    };

    class Tray : public juce::Component
    {
    public:
        Tray() { setInterceptsMouseClicks(false, false); }
        void paint(juce::Graphics& g) override;
        float earWidth = 40.0f;
        bool tall = false;

    private:
        void paintSlot(juce::Graphics& g);
        void paintShelf(juce::Graphics& g);
    };

    class InfoBar : public juce::Component
    {
    public:
        explicit InfoBar(Editor& e) : editor(e) { setInterceptsMouseClicks(false, false); }
        void paint(juce::Graphics& g) override;
        juce::String text;

    private:
        Editor& editor;
    };

    void createFaceplate();

    // Every exchange with the display unit goes through these.
    void createDisplayUnit();
    bool displayHasContent() const;
    float displayPreferredHeight() const;
    bool displayWantsSamples() const;
    void feedDisplay(const UiFeed& feed);
    void setDisplaySideBySide(bool sideBySide);
    void setDisplayFinish(juce::Colour finish);
    void repaintDisplay();

    void showMenuAt(juce::PopupMenu menu, juce::Rectangle<float> keyArea,
                    std::function<void(int)> onResult);
    void toggleLearnMode();
    void repaintLearnParts();
    void openPresetsFolder();
    void openManual();
    void openWithSystem(const juce::String& target);
    juce::String nameForBanner(const juce::String& paramId) const;
    juce::RangedAudioParameter* parameterFor(const ControlSpec& spec) const;
    int popupItemHeight() const;
    // Sizes up to the base size are always allowed; a larger one only when it fits the room.
    bool fitsScreen(double k, juce::Rectangle<int> room) const;
    void dismissOpenWindows();
    void applyResizeLimits();
    void fitToScreen();

    Processor& processor;
    Theme theme;
    LookAndFeel lookAndFeel;
    FaceLayout layout;
    EditorGeometry geometry;
    Content content{*this};
    MenuBar menuBar;
    InfoBar infoBar{*this};
    Tray tray;
    juce::Component earClip;
    std::unique_ptr<Faceplate> faceplate;
    std::unique_ptr<DisplayUnit> displayUnit;
    juce::TooltipWindow tooltipWindow{this, tooltipDelayMs};
    qelnotices::Overlay notices;
    update::UpdateChecker updateChecker;

    TickBuffers tickBuffers;
    UiFeed lastFeed;
    double lastTick = 0.0;
    RepaintFallback repaintFallback{*this};
    juce::String lastBarSignature;
    double learnedAt = 0.0;
    MidiLearn::State lastLearnState = MidiLearn::State::idle;
    juce::Array<juce::File> userPresetFiles;
    bool userPresetsCut = false;

    // Windows the editor opened; they go before anything they point at.
    int openMenus = 0;
    std::unique_ptr<juce::AlertWindow> alert;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::ChildProcess> opener;

    // Only for an LV2 host's embedding (see there).
    EmbeddedSizeHints embeddedHints{*this};

    // Lets work posted to the message thread find out whether the editor still exists.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Editor)
};

} // namespace qelmora::hw
