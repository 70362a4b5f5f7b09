#pragma once

#include "client/hw/look/HwLookAndFeel.h"
#include "client/hw/processor/HwProcessor.h"
#include "units/ombrix/OmbrixUnit.h"

#include "tests/support/FaceParamIds.h"
#include "tests/support/StandInFaceHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qmtest
{
// What a faceplate is built from, on a thread that stands for the message thread: the framework,
// a processor of the unit, the look with the embedded faces and a quiet editor.
struct FaceplateSession
{
    juce::ScopedJuceInitialiser_GUI juce;
    qelmora::hw::Processor processor{ombrix::makeUnit()};
    qelmora::hw::LookAndFeel look{[]
                                  {
                                      qelmora::hw::Theme t;
                                      t.loadEmbeddedFaces();
                                      return t;
                                  }()};
    StandInFaceHost host;
    const juce::StringArray ids = faceParamIds(processor.unitSpec);
};
} // namespace qmtest
