#include "client/hw/display/HwDisplay.h"

#include "client/hw/display/HwEqCurveDisplay.h"

namespace qelmora::hw
{

std::unique_ptr<Display> makeDisplay(DisplayKind kind, const LookAndFeel& lf, const FaceSpec&)
{
    switch (kind)
    {
    case DisplayKind::eqCurve:
        return std::make_unique<EqCurveDisplay>(lf);
    // Kinds a unit may list that this build does not draw give no display; the unit skips them.
    case DisplayKind::readouts:
    case DisplayKind::grHistory:
    case DisplayKind::transfer:
    case DisplayKind::envelope:
    case DisplayKind::harmonics:
    case DisplayKind::needle:
    case DisplayKind::processCurve:
    case DisplayKind::stereoScope:
    case DisplayKind::paramReadouts:
    case DisplayKind::waveform:
    case DisplayKind::waveshaper:
    case DisplayKind::harmonicBars:
        break;
    }
    return nullptr;
}

} // namespace qelmora::hw
