/*
 * Configures the Motion panel entirely through ModePairContent. It passes the intensity, amount
 * and bus-mix parameter IDs, the captions "Blend" and "Bus Mix", the motion theme entry and four
 * hover texts, and adds no behaviour of its own.
 */
#include "ui/views/MotionContent.h"

#include "core/ParamIDs.h"

MotionContent::MotionContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters)
    : ModePairContent (
          hoverTarget, parameters,
          {ParamIDs::motionIntensity, ParamIDs::motionAmount, ParamIDs::motionBusMix, "Blend", "Bus Mix",
           ThemedModule::motion,
           "Intensity -- how strong the selected preset's own character is (detune/depth); 0 is off/bypass, 50 is "
           "the classic default, 100 doubles it",
           "Dry/Wet -- how much of the processed signal blends with the original vocal (see Blend/Bus Mix below for "
           "what that actually means)",
           "Blend -- Dry/Wet crossfades between the original vocal and the effect (raising it lowers the dry vocal)",
           "Bus Mix -- the vocal stays untouched; Dry/Wet instead layers the effect on top, like a backing effects "
           "send"})
{
}
