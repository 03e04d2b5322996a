/*
 * Configures the Texture panel through ModePairContent. It passes the power_ intensity, amount and
 * post-atmosphere parameter IDs, the captions "Pre atmosphere" and "Post atmosphere", the texture
 * theme entry and four hover texts, and adds nothing else.
 */
#include "ui/views/PowerContent.h"

#include "core/ParamIDs.h"

PowerContent::PowerContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters)
    : ModePairContent (hoverTarget, parameters,
                       {ParamIDs::powerIntensity, ParamIDs::powerAmount, ParamIDs::powerPostAtmosphere,
                        "Pre atmosphere", "Post atmosphere", ThemedModule::texture,
                        "Intensity -- how strong the selected preset's own character is (drive/resonance/width); 0 is "
                        "off/bypass, 50 is the classic default, 100 doubles it",
                        "Dry/Wet -- how much of the processed signal blends with the original vocal",
                        "Pre atmosphere -- Power processes before reverb/delay",
                        "Post atmosphere -- Power processes after reverb/delay"})
{
}
