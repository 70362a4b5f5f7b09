#pragma once

#include "client/hw/face/HwFaceHost.h"
#include "client/hw/face/HwFaceLayout.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace qmtest
{
// The editor's side of the faceplate controls: answers as a quiet editor would and records what
// the controls ask of it. Answering allocates nothing: a tooltip is the control's id, behind the
// prefix when one is given.
struct StandInFaceHost final : qelmora::hw::FaceHost
{
    explicit StandInFaceHost(juce::String prefix = {}) : tooltipPrefix(std::move(prefix)) {}

    void showLearnMenu(const qelmora::hw::ControlSpec& c) override { learnMenus.add(c.id); }
    bool isLearnMode() const override { return learnMode; }
    void learnClicked(const qelmora::hw::ControlSpec& c) override { learnClicks.add(c.id); }
    juce::String armedParam() const override { return armed; }
    juce::String tooltipFor(const qelmora::hw::ControlSpec& c) const override
    {
        ++tooltipCalls;
        const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages == nullptr || !messages->isThisTheMessageThread())
            ++tooltipCallsOffMessageThread;
        return tooltipPrefix.isEmpty() ? c.id : tooltipPrefix + c.id;
    }

    const juce::String tooltipPrefix;
    bool learnMode = false;
    juce::String armed;
    juce::StringArray learnMenus, learnClicks;
    mutable std::atomic<int> tooltipCalls{0};
    mutable std::atomic<int> tooltipCallsOffMessageThread{0};
};
} // namespace qmtest
