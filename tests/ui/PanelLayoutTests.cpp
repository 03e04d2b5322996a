/*
 * Layout tests for the panels, which compare each child's bounds against fixed rectangles at the
 * sizes the board gives the panels. They also switch the Atmosphere and Texture panels in and out
 * of their compact forms, checking which children show and where they sit. Finally they shrink
 * several panels to tiny sizes to check that no child gets a negative width or height. Expected
 * rows and expectBounds keep each check in a table with a name that appears in the failure
 * message.
 */
#include "ui/PanelTestSupport.h"

using paneltest::PanelBoard;
using paneltest::PanelTest;
using R = juce::Rectangle<int>;

namespace
{
// One table row: a name for the failure message, the child, and its expected bounds relative to
// its parent panel.
struct Expected
{
    const char* name;
    juce::Component* component;
    R bounds;
};

// Each row uses EXPECT, so one wrong rectangle does not stop the remaining rows from being
// checked.
void expectBounds (std::initializer_list<Expected> table)
{
    for (const auto& row : table)
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name;
}
} // namespace

// Every figure at the sizes the 1200 x 660 editor gives the panels.
TEST_F (PanelTest, PanelsLayOutAtTheirEditorSizes)
{
    // Building the board gives each panel its editor size, and all the rectangles below are in
    // that panel's own coordinates.
    PanelBoard board (tree, midi, hover);
    auto& control = board.control;
    // The control panel stacks its parts with 4-pixel gaps: the gate slider ends at 32 + 358 = 390
    // and its label starts at 394; the compressor ends at 6 + 164 = 170 and the colour box starts
    // at 174.
    expectBounds ({
        {"gate label", &control.gateLabel, R (0, 394, 34, 14)},
        {"GATE", &control.gateButton, R (2, 0, 30, 13)},
        {"AI", &control.aiButton, R (2, 15, 30, 13)},
        {"gate slider", &control.gateSlider, R (2, 32, 30, 358)},
        {"compressor", &control.compressorKnob, R (73, 6, 100, 164)},
        {"colour box", &control.colorBox, R (73, 174, 100, 24)},
        {"de-esser", &control.deesserKnob, R (73, 210, 100, 164)},
        {"frequency box", &control.freqBox, R (73, 378, 100, 24)},
        // Kept whole inside the 207-pixel panel.
        {"L", &control.listenButton, R (177, 378, 30, 24)},
    });

    auto& character = board.character;
    // Each band label is centred under its slider: the low slider spans 8 to 43 and its label 0 to
    // 51, both centred on 25.5. The cut labels split the 207-pixel width into 103 and 104, with
    // the cut slider directly below at 370 + 14 = 384.
    expectBounds ({
        {"low slider", &character.lowSlider, R (8, 0, 35, 292)},
        {"low label", &character.lowLabel, R (0, 292, 51, 14)},
        {"mid slider", &character.midSlider, R (59, 0, 35, 292)},
        {"high label", &character.highLabel, R (102, 292, 51, 14)},
        {"air slider", &character.airSlider, R (161, 0, 38, 292)},
        {"air label", &character.airLabel, R (153, 292, 54, 14)},
        {"M", &character.modernLabel, R (157, 308, 23, 16)},
        {"V", &character.vintageLabel, R (180, 308, 23, 16)},
        {"switch", &character.airCharacterSwitch, R (157, 331, 46, 26)},
        {"low cut label", &character.lowCutLabel, R (0, 370, 103, 14)},
        {"high cut label", &character.highCutLabel, R (103, 370, 104, 14)},
        {"cut slider", &character.cutRangeSlider, R (0, 384, 207, 24)},
    });
    // An 8-pixel mark centred on x 180, where the M label (157 to 180) meets the V label (180 to
    // 203), at y 316, the middle of their 308-to-324 rows.
    EXPECT_EQ (character.separatorLine, juce::Line<float> (184.0f, 316.0f, 176.0f, 316.0f));

    auto& atmosphere = board.atmosphere;
    // Two columns fill the 207-pixel width as 4 + 95 + 8 + 96 + 4. The rate box and the St button
    // share the right column as 62 + 4 + 30, from 107 to 203.
    expectBounds ({
        {"reverb meter", &atmosphere.reverbMeter, R (4, 4, 95, 134)},
        {"delay meter", &atmosphere.delayMeter, R (107, 4, 96, 134)},
        {"reverb on", &atmosphere.reverbOnButton, R (4, 144, 95, 18)},
        {"delay on", &atmosphere.delayOnButton, R (107, 144, 96, 18)},
        {"reverb knob", &atmosphere.reverbKnob, R (4, 166, 95, 130)},
        {"delay knob", &atmosphere.delayKnob, R (107, 166, 96, 130)},
        {"decay box", &atmosphere.decayBox, R (4, 296, 95, 26)},
        {"rate box", &atmosphere.rateBox, R (107, 296, 62, 26)},
        {"St", &atmosphere.stereoButton, R (173, 296, 30, 26)},
        {"reverb ducking label", &atmosphere.reverbDuckingLabel, R (4, 326, 95, 12)},
        {"delay ducking label", &atmosphere.delayDuckingLabel, R (107, 326, 96, 12)},
        {"reverb ducking", &atmosphere.reverbDuckingSlider, R (4, 338, 95, 18)},
        {"delay ducking", &atmosphere.delayDuckingSlider, R (107, 338, 96, 18)},
        {"low cut label", &atmosphere.lowCutLabel, R (0, 370, 103, 14)},
        {"high cut label", &atmosphere.highCutLabel, R (103, 370, 104, 14)},
        {"cut slider", &atmosphere.cutRangeSlider, R (0, 384, 207, 24)},
    });

    // Both panels are reached through ModePairContent so one table serves both; the mode buttons
    // start at 4 + 187 + 8 = 199.
    for (auto* panel : {(ModePairContent*)&board.texture, (ModePairContent*)&board.motion})
        expectBounds ({
            {"intensity", &panel->intensityKnob, R (4, 4, 95, 187)},
            {"dry/wet", &panel->dryWetKnob, R (107, 4, 96, 187)},
            {"first", &panel->firstModeButton, R (0, 199, 103, 22)},
            {"second", &panel->secondModeButton, R (103, 199, 104, 22)},
        });

    // The key and scale boxes run from 46 to 212, left of the two knobs at 226 and 336.
    auto& pitcher = board.pitcher;
    expectBounds ({
        {"retune", &pitcher.retuneKnob, R (226, 4, 102, 79)},
        {"correction", &pitcher.correctionKnob, R (336, 4, 103, 79)},
        {"key caption", &pitcher.keyLabel, R (0, 10, 46, 30)},
        {"key", &pitcher.keyBox, R (46, 10, 166, 30)},
        {"scale caption", &pitcher.scaleLabel, R (0, 46, 46, 30)},
        {"scale", &pitcher.scaleBox, R (46, 46, 166, 30)},
    });
}

// Parts hidden in the compact form keep the bounds they had at full size; the hidden meter still
// holds its 207-by-408 rectangle after the resize to 300 by 150.
TEST_F (PanelTest, CompactFormsLayOutTheirKnobsAndBoxes)
{
    // The Atmosphere panel on the stage: only knobs and boxes, the rest hidden where it was.
    AtmosphereContent atmosphere (hover, tree, {}, {}, {}, {}, {}, {});
    // The full size is set first so every part has a full-size layout before compact mode hides
    // some of them.
    atmosphere.setSize (207, 408);
    atmosphere.setCompact (true);
    atmosphere.setSize (300, 150);
    // At 300 wide the knobs are 142 each as 4 + 142 + 8 + 142 + 4, and the boxes sit at 4 + 112 +
    // 8 = 124, each 146 wide.
    expectBounds ({
        {"reverb knob", &atmosphere.reverbKnob, R (4, 4, 142, 112)},
        {"delay knob", &atmosphere.delayKnob, R (154, 4, 142, 112)},
        {"decay box", &atmosphere.decayBox, R (2, 124, 146, 26)},
        {"rate box", &atmosphere.rateBox, R (152, 124, 146, 26)},
        {"hidden meter", &atmosphere.reverbMeter, R (4, 4, 95, 134)},
    });
    for (juce::Component* hidden :
         {(juce::Component*)&atmosphere.reverbOnButton, (juce::Component*)&atmosphere.stereoButton,
          (juce::Component*)&atmosphere.delayDuckingSlider, (juce::Component*)&atmosphere.reverbDuckingLabel,
          (juce::Component*)&atmosphere.cutRangeSlider, (juce::Component*)&atmosphere.highCutLabel,
          (juce::Component*)&atmosphere.reverbMeter, (juce::Component*)&atmosphere.delayMeter})
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_TRUE (atmosphere.decayBox.isVisible() && atmosphere.rateBox.isVisible());
    EXPECT_TRUE (atmosphere.reverbKnob.isVisible() && atmosphere.delayKnob.isVisible());

    atmosphere.setCompact (false);
    // Leaving compact mode makes the hidden parts visible again and lays the panel out in its full
    // form at the current 300-by-150 size.
    EXPECT_TRUE (atmosphere.cutRangeSlider.isVisible() && atmosphere.delayMeter.isVisible());
    EXPECT_EQ (atmosphere.decayBox.getBounds(), R (4, 102, 142, 0)) << "a short column leaves the box row empty";

    // Texture before the main view makes it compact: two squares stacked above the buttons.
    PowerContent texture (hover, tree);
    // 207 by 221 is the size the editor gives the texture panel, since its buttons end at 199 + 22
    // = 221.
    texture.setSize (207, 221);
    expectBounds ({
        {"intensity", &texture.intensityKnob, R (57, 2, 93, 93)},
        {"dry/wet", &texture.dryWetKnob, R (56, 99, 94, 94)},
    });
    texture.setCompact (true);
    // The compact form gives the same intensity bounds that the board's texture panel has at
    // editor size in the layout test above.
    EXPECT_EQ (texture.intensityKnob.getBounds(), R (4, 4, 95, 187));
    texture.setCompact (false);
    EXPECT_TRUE (texture.isCompact()) << "nothing switches it back";
}

TEST_F (PanelTest, TinyPanelsGiveNoControlANegativeSize)
{
    // Only the panels listed below are shrunk; each setBounds triggers that panel's layout for the
    // new size.
    PanelBoard board (tree, midi, hover);
    for (auto* panel :
         {(juce::Component*)&board.control, (juce::Component*)&board.character, (juce::Component*)&board.atmosphere,
          (juce::Component*)&board.texture, (juce::Component*)&board.pitcher})
        for (const auto size : {R (0, 0, 0, 0), R (0, 0, 5, 9), R (0, 0, 40, 20)})
        {
            panel->setBounds (size);
            for (auto* child : panel->getChildren())
                EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0)
                    << panel->getName() << " " << size.toString() << " " << child->getBounds().toString();
        }
}
