#include <gtest/gtest.h>

#include "chain/StageTestSupport.h"

#include <limits>

// A value a host or a damaged state can leave behind reads as the parameter's default; any
// finite value reads as it is, in natural units.
TEST (ParameterReader, NonFiniteValuesReadAsTheDefault)
{
    stage_test::Parameters parameters;
    const float defaultBpm = parameters.reader().get (ParamIndex::atmosphereBpm);
    struct Row
    {
        float stored, expected;
    };
    const Row rows[] = {
        {std::numeric_limits<float>::quiet_NaN(), defaultBpm},
        {std::numeric_limits<float>::infinity(), defaultBpm},
        {-std::numeric_limits<float>::infinity(), defaultBpm},
        {97.0f, 97.0f},
    };
    for (const auto& row : rows)
    {
        parameters.setRaw ("atmosphere_bpm", row.stored);
        EXPECT_EQ (parameters.reader().get (ParamIndex::atmosphereBpm), row.expected) << row.stored;
    }
    EXPECT_EQ (defaultBpm, 120.0f);
}
