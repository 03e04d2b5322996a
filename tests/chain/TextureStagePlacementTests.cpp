#include <gtest/gtest.h>

#include "chain/StageTestSupport.h"
#include "chain/TextureStage.h"
#include "support/TestSupport.h"

// The stage is called before Motion and after Atmosphere; it runs at the one place its placement
// names, with the settings read at the first call even when they change in between.
TEST (TextureStagePlacement, RunsOncePerBlockAtItsPlaceWithTheSettingsReadFirst)
{
    for (const bool post : {false, true})
    {
        stage_test::Parameters parameters;
        parameters.set ("power_active", 1.0f);
        parameters.set ("power_preset_type", 4.0f);
        parameters.set ("power_amount", 0.0f); // dry, so only the module gain shows
        parameters.set ("power_gain_db", -6.0f);
        parameters.set ("power_post_atmosphere", post ? 1.0f : 0.0f);
        TextureStage stage (parameters.reader());
        stage.prepare (stage_test::processSpec (48000.0, 64));

        auto buffer = test::toStereo (test::dc (64, 0.5f));
        stage.process (buffer, TextureStage::Position::beforeMotion);
        const float afterFirst = buffer.getSample (0, 10);

        // Moved between the two places: neither the gain nor the placement changes this block.
        parameters.set ("power_gain_db", 0.0f);
        parameters.set ("power_post_atmosphere", post ? 0.0f : 1.0f);
        stage.process (buffer, TextureStage::Position::afterAtmosphere);

        SCOPED_TRACE ("after Atmosphere " + std::to_string (post));
        EXPECT_FLOAT_EQ (afterFirst, post ? 0.5f : 0.5f * std::pow (10.0f, -6.0f / 20.0f));
        EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.5f * std::pow (10.0f, -6.0f / 20.0f));
    }
}
