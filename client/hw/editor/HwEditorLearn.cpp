// The editor as the controls' host: MIDI learn as the user sees it (learn menu, banner) and the
// tooltip texts that the tooltip window and the info bar show.

#include "client/hw/editor/HwEditor.h"

#include "client/hw/processor/HwProcessor.h"
#include "client/hw/unit/HwParams.h"

namespace qelmora::hw
{

namespace
{
constexpr int labelNameLength = 64;
constexpr int bannerNameLength = 32;
constexpr int popupItemBaseHeight = 28;
const juce::String leftArrow = juce::String::charToString(static_cast<juce::juce_wchar>(0x2190));
const juce::String enDash = juce::String::charToString(static_cast<juce::juce_wchar>(0x2013));

// Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
enum LearnItem : int
{
    learnItem = 1,
    forgetItem = 2,
    clearAllItem = 3,
    cancelItem = 4
};

// The prefix marks a control bound to a view property of the processor instead of a parameter;
// such controls cannot be MIDI mapped here.
bool isViewBound(const juce::String& param)
{
    return param.startsWith("view:");
}
} // namespace

// Null means the control has no parameter to learn or show, so callers test the result before use.
juce::RangedAudioParameter* Editor::parameterFor(const ControlSpec& spec) const
{
    if (spec.param.isEmpty() || isViewBound(spec.param))
        return nullptr;
    return processor.parameterTree.getParameter(spec.param);
}

bool Editor::isLearnMode() const
{
    return processor.midiLearn.isLearnMode();
}

// The armed id counts only while listening; in any other state the result is empty, whatever
// getArmedParam still holds.
juce::String Editor::armedParam() const
{
    const auto& learn = processor.midiLearn;
    return learn.getState() == MidiLearn::State::listening ? learn.getArmedParam() : juce::String();
}

void Editor::learnClicked(const ControlSpec& spec)
{
    if (auto* p = parameterFor(spec))
        processor.midiLearn.armFor(p->getParameterID());
}

// The control's own label wins, then the parameter's name cut to 64 characters. The bare id is
// left for controls with neither, such as an unlabelled view-bound one.
juce::String Editor::labelFor(const ControlSpec& spec) const
{
    if (spec.label.isNotEmpty())
        return spec.label;
    if (auto* p = parameterFor(spec))
        return p->getName(labelNameLength);
    return spec.id;
}

// An empty menu is the sign that the control has no parameter, and showLearnMenu then opens
// nothing.
juce::PopupMenu Editor::learnMenuFor(const ControlSpec& spec) const
{
    juce::PopupMenu menu;
    auto* p = parameterFor(spec);
    if (p == nullptr)
        return menu;
    const auto id = p->getParameterID();
    const auto& learn = processor.midiLearn;

    menu.addSectionHeader(labelFor(spec));
    // Cancel is offered only on the control that is armed; while another one is waiting, this one
    // still shows the learn item.
    if (armedParam() == id)
        menu.addItem(cancelItem, "Cancel MIDI Learn");
    else
        menu.addItem(learnItem, "MIDI Learn");
    int cc = -1, channel = -1;
    if (learn.getMappingFor(id, cc, channel))
        menu.addItem(forgetItem,
                     "Forget CC " + juce::String(cc) + " (channel " + juce::String(channel) + ")");
    else
        menu.addItem(forgetItem, "No MIDI controller mapped", false, false);
    menu.addSeparator();
    // Acts on the mappings of all parameters, not just this control's, and is greyed out when
    // there are none.
    menu.addItem(clearAllItem, "Clear all MIDI mappings", !learn.getMappings().empty(), false);
    return menu;
}

void Editor::showLearnMenu(const ControlSpec& spec)
{
    auto menu = learnMenuFor(spec);
    if (menu.getNumItems() == 0)
        return;
    menu.setLookAndFeel(&lookAndFeel);
    const auto mouse = juce::Desktop::getMousePosition();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(this)
                             .withStandardItemHeight(EditorGeometry::nearest(
                                 lookAndFeel.getUiScale() * popupItemBaseHeight))
                             .withTargetScreenArea({mouse.x, mouse.y, 1, 1});
    // Counted before the menu opens and released in the callback, which also runs with 0 on
    // dismissal. The decrement must therefore come before the test of the result, or dismissed
    // menus would stay counted.
    ++openMenus;
    // The menu outlives this call, so the callback holds its own copy of the spec and a pointer
    // that turns null if the editor is deleted meanwhile.
    menu.showMenuAsync(options,
                       [safe = juce::Component::SafePointer<Editor>(this), copy = spec](int result)
                       {
                           if (safe == nullptr)
                               return;
                           --safe->openMenus;
                           if (result > 0)
                               safe->chooseLearnItem(copy, result);
                       });
}

void Editor::chooseLearnItem(const ControlSpec& spec, int id)
{
    // Looked up again from the spec, because the choice arrives after the menu call has returned.
    // Cancel and clear work without a parameter.
    auto* p = parameterFor(spec);
    auto& learn = processor.midiLearn;
    if (id == learnItem && p != nullptr)
        learn.armFor(p->getParameterID());
    else if (id == cancelItem)
        learn.cancel();
    else if (id == forgetItem && p != nullptr)
        learn.removeMapping(p->getParameterID());
    else if (id == clearAllItem)
        learn.clearAllMappings();
    repaintLearnParts();
}

void Editor::learnStateChanged()
{
    auto& learn = processor.midiLearn;
    const auto state = learn.getState();
    // A controller was captured with no parameter armed and learn mode off, so there is nothing to
    // assign it to and the capture is dropped. The state is read again afterwards because
    // cancelling may change it.
    if (state == MidiLearn::State::captured && learn.getArmedParam().isEmpty() &&
        !learn.isLearnMode())
        learn.cancel();

    // Stamped when a mapping is learnt, not on the notifications that follow it, so that the
    // banner's time runs out while controllers keep moving.
    const auto now = learn.getState();
    if (now == MidiLearn::State::learned && lastLearnState != MidiLearn::State::learned)
        learnedAt = juce::Time::getMillisecondCounterHiRes();
    // Updated only after the comparison above; set earlier, it would hide the step into learned
    // and the time would never be stamped.
    lastLearnState = now;
    repaintLearnParts();
}

// An id the parameter tree does not know is shown as it is, without upper case.
juce::String Editor::nameForBanner(const juce::String& paramId) const
{
    if (auto* p = processor.parameterTree.getParameter(paramId))
        return p->getName(bannerNameLength).toUpperCase();
    return paramId;
}

// The first match wins: a waiting parameter, then a fresh mapping, then the learn mode hint, else
// empty. The text can change through time alone, so callers have to ask again to see a mapping's
// message end.
juce::String Editor::learnBanner() const
{
    const auto& learn = processor.midiLearn;
    const auto armed = armedParam();
    if (armed.isNotEmpty())
        return "Move a MIDI controller for " + nameForBanner(armed);
    // A stamp of 0 means nothing was learnt yet. A mapping stamped at 10000 ms is shown until just
    // before 12500 ms.
    if (learn.getState() == MidiLearn::State::learned && learnedAt > 0.0 &&
        juce::Time::getMillisecondCounterHiRes() - learnedAt < learnBannerMs)
        return nameForBanner(learn.getLearnedParam()) + " " + leftArrow + " CC " +
               juce::String(learn.getLearnedCc()) + " (channel " +
               juce::String(learn.getLearnedChannel()) + ")";
    if (learn.isLearnMode())
        return "MIDI Learn: click a control, then move a controller";
    return {};
}

juce::String Editor::tooltipFor(const ControlSpec& spec) const
{
    const auto label = labelFor(spec);
    // Handled before the parameter lookup, which returns null for view-bound controls and would
    // reduce them to their label.
    if (isViewBound(spec.param))
    {
        const auto key = spec.param.fromFirstOccurrenceOf("view:", false, false);
        // The property is an index into the control's labels, 0 when unset; an index outside the
        // list leaves the label alone.
        const auto i = static_cast<int>(processor.getViewProperty(key, 0));
        if (i >= 0 && i < spec.labels.size())
            return label + ": " + spec.labels[i];
        return label;
    }

    auto* p = parameterFor(spec);
    if (p == nullptr)
        return label;
    // The parameter says bypassed, the tooltip says whether the unit is on, so the sense is
    // inverted: a value of 0.5 or more reads as off.
    if (p->getParameterID() == bypassId)
        return label + ": " + (p->getValue() >= 0.5f ? "Off (bypassed)" : "On") +
               "\nSwitches the unit in and out.";

    auto text = label + ": " + p->getCurrentValueAsText();
    // Each added line brings its own line break, so a missing help text or another parameter kind
    // leaves no blank line. Without a spec the tooltip stays at label and value.
    if (const auto* ps = processor.paramSpec(p->getParameterID()))
    {
        if (ps->help.isNotEmpty())
            text << "\n" << ps->help;
        if (ps->kind == ParamSpec::choice)
            text << "\n" << ps->choices.joinIntoString(" / ") << ".";
        else if (ps->kind == ParamSpec::continuous)
            text << "\n"
                 << formatValue(*ps, ps->min) << " " << enDash << " " << formatValue(*ps, ps->max)
                 << ". Double-click for " << formatValue(*ps, ps->defaultValue) << ".";
    }
    return text;
}

} // namespace qelmora::hw
