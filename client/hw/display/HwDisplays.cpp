#include "client/hw/display/HwDisplay.h"

#include "client/hw/display/HwEnvelopeDisplay.h"
#include "client/hw/display/HwEqCurveDisplay.h"
#include "client/hw/display/HwGrHistoryDisplay.h"
#include "client/hw/display/HwHarmonicBarsDisplay.h"
#include "client/hw/display/HwHarmonicsDisplay.h"
#include "client/hw/display/HwNeedleDisplay.h"
#include "client/hw/display/HwParamReadoutsDisplay.h"
#include "client/hw/display/HwProcessCurveDisplay.h"
#include "client/hw/display/HwReadoutsDisplay.h"
#include "client/hw/display/HwStereoScopeDisplay.h"
#include "client/hw/display/HwTransferDisplay.h"
#include "client/hw/display/HwWaveformDisplay.h"
#include "client/hw/display/HwWaveshaperDisplay.h"

namespace qelmora::hw
{

std::unique_ptr<Display> makeDisplay(DisplayKind kind, const LookAndFeel& lf, const FaceSpec& face)
{
    switch (kind)
    {
    case DisplayKind::readouts:
        return std::make_unique<ReadoutsDisplay>(lf);
    case DisplayKind::grHistory:
        return std::make_unique<GrHistoryDisplay>(lf);
    case DisplayKind::transfer:
        return std::make_unique<TransferDisplay>(lf);
    case DisplayKind::eqCurve:
        return std::make_unique<EqCurveDisplay>(lf);
    case DisplayKind::envelope:
        return std::make_unique<EnvelopeDisplay>(lf);
    case DisplayKind::harmonics:
        return std::make_unique<HarmonicsDisplay>(lf);
    case DisplayKind::needle:
        return std::make_unique<NeedleDisplay>(lf, face.meterSource);
    case DisplayKind::processCurve:
        return std::make_unique<ProcessCurveDisplay>(lf, face);
    case DisplayKind::stereoScope:
        return std::make_unique<StereoScopeDisplay>(lf);
    case DisplayKind::paramReadouts:
        return std::make_unique<ParamReadoutsDisplay>(lf, face);
    case DisplayKind::waveform:
        return std::make_unique<WaveformDisplay>(lf);
    case DisplayKind::waveshaper:
        return std::make_unique<WaveshaperDisplay>(lf);
    case DisplayKind::harmonicBars:
        return std::make_unique<HarmonicBarsDisplay>(lf);
    }
    return nullptr; // a value outside the kinds, read from a unit description
}

} // namespace qelmora::hw
