/*
 * Feeds setStateInformation with blobs that the plug-in itself never wrote: values that are not
 * finite or that overflow, markup that is too deep or malformed, entities, bad UTF-8 and oversized
 * text. It checks that each blob is either applied in full, with missing parameters moved to their
 * defaults, or refused, leaving the current values untouched. binaryState wraps raw XML text in
 * the binary layout that the processor reads. The last test restores two states from two threads
 * while a third thread saves, and requires that both the live parameters and every save match one
 * whole state.
 */
#include <gtest/gtest.h>

#include "core/PluginStateReader.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

// States a host hands back that this plug-in never wrote: damaged, hostile or huge.
namespace
{
// Every test in this file owns a CleanUserFolder for as long as the test runs.
struct PluginStateTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

// Lays the text out as juce::AudioProcessor::getXmlFromBinary expects: a four-byte tag, the text
// length as a 32-bit little-endian number, the text, then one zero byte that the length does not
// count.
juce::MemoryBlock binaryState (const std::string& xmlText)
{
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    // swapIfBigEndian leaves the length little-endian on any machine.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)xmlText.size());
    blob.append (&length, 4);
    blob.append (xmlText.data(), xmlText.size());
    blob.append ("", 1);
    return blob;
}

std::string repeat (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

float valueOf (MivoraAudioProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}
} // namespace

TEST_F (PluginStateTest, NonFiniteValuesBecomeTheParametersDefaults)
{
    const struct
    {
        const char* stored;
    } cases[] = {{"nan"}, {"NaN"}, {"inf"}, {"-inf"}, {"1e39"}, {"-1e309"}, {"1e99999999999"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        MivoraAudioProcessor p;
        // BPM is first moved away from its default of 120, so the test can see that the restore
        // resets it.
        test::setParam (p, "atmosphere_bpm", 90.0f);

        std::string xml = "<PARAMETERS>";
        for (auto* parameter : p.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            // Every parameter, the bypass included, gets the bad value, except pitcher_key, which
            // gets 7 so the test can show that the rest of the state was still applied.
            xml += "<PARAM id=\"" + id.toStdString() + "\" value=\"" + (id == "pitcher_key" ? "7" : c.stored) + "\"/>";
        }
        xml += "</PARAMETERS>";
        const auto blob = binaryState (xml);
        p.setStateInformation (blob.getData(), (int)blob.getSize());

        for (auto* parameter : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << ranged->getParameterID();
            if (ranged->getParameterID() != "pitcher_key")
            {
                // Each bad value falls back to that parameter's own default, not to 0.
                EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << ranged->getParameterID();
            }
        }
        EXPECT_FLOAT_EQ (valueOf (p, "pitcher_key"), 7.0f);

        // Saved again, the state holds numbers only.
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        // Once restored, only finite numbers may be written back, so the saved text may contain
        // neither "nan" nor "inf".
        EXPECT_FALSE (saved.toString().containsIgnoreCase ("nan"));
        EXPECT_FALSE (saved.toString().containsIgnoreCase ("inf"));
    }
}

TEST_F (PluginStateTest, HostileStatesAreRefusedAndTheCurrentStateStays)
{
    const std::string valid = R"(<PARAM id="pitcher_key" value="7"/>)";
    const struct
    {
        const char* what;
        std::string xml;
        bool applied;
    } cases[] = {
        {"well-formed", "<PARAMETERS>" + valid + "</PARAMETERS>", true},
        {"nested at the limit",
         "<PARAMETERS>" + valid + repeat ("<a>", PluginStateReader::maxXmlDepth - 1) +
             repeat ("</a>", PluginStateReader::maxXmlDepth - 1) + "</PARAMETERS>",
         true},
        {"nested one past the limit",
         "<PARAMETERS>" + valid + repeat ("<a>", PluginStateReader::maxXmlDepth) +
             repeat ("</a>", PluginStateReader::maxXmlDepth) + "</PARAMETERS>",
         false},
        {"nested 40,000 deep", "<PARAMETERS>" + valid + repeat ("<a>", 40000) + "</PARAMETERS>", false},
        {"nested in attribute-less tags with comments",
         "<PARAMETERS>" + valid + repeat ("<a <!-- \" -->>", 40000) + "</PARAMETERS>", false},
        {"document type with entities",
         R"(<!DOCTYPE p [<!ENTITY e "<a><a><a>">]><PARAMETERS>)" + valid + "&e;</PARAMETERS>", false},
        {"an unknown entity parsed as markup", "<PARAMETERS>" + valid + "&<a><a>;</PARAMETERS>", false},
        {"character reference at the very end", "<PARAMETERS>" + valid + "&#x", false},
        // The framework's parser would go round for ever on this one.
        {"processing instruction before text", "<PARAMETERS>" + valid + "<?x?>text</PARAMETERS>", false},
        {"broken UTF-8", "<PARAMETERS>" + valid + "\xe2\x82</PARAMETERS>", false},
        {"letters beyond ASCII in a tag", "<PARAMETERS>" + valid + "<\xc3\xa9/></PARAMETERS>", false},
        {"larger than any state this plug-in writes",
         "<PARAMETERS>" + valid + "<a b=\"" + std::string ((size_t)PluginStateReader::maxStateBytes, 'x') +
             "\"/></PARAMETERS>",
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MivoraAudioProcessor p;
        test::setParam (p, "atmosphere_bpm", 90.0f);
        test::setParam (p, "pitcher_key", 3.0f);

        const auto blob = binaryState (c.xml);
        p.setStateInformation (blob.getData(), (int)blob.getSize());

        // A refused state still leaves the processor marked as initialised.
        EXPECT_TRUE (p.isStateInitialised());
        // If the state is applied, pitcher_key reads 7 from it; if refused, it keeps the 3 set
        // above.
        EXPECT_FLOAT_EQ (valueOf (p, "pitcher_key"), c.applied ? 7.0f : 3.0f);
        // A state that is used moves every parameter it lacks to its default.
        EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_bpm"), c.applied ? 120.0f : 90.0f);
    }
}

TEST_F (PluginStateTest, TheStateThisPlugInWritesIsAlwaysAccepted)
{
    MivoraAudioProcessor source;
    test::setParam (source, "atmosphere_bpm", 90.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // Skipping 8 bytes passes over the tag and the length; subtracting 9 from the size also drops
    // the trailing zero, so only the XML text is checked.
    const auto* text = static_cast<const char*> (state.getData()) + 8;
    EXPECT_TRUE (PluginStateReader::isSafeXmlText (text, state.getSize() - 9));

    MivoraAudioProcessor target;
    target.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_FLOAT_EQ (valueOf (target, "atmosphere_bpm"), 90.0f);
}

// Two host threads restoring two states at once, while a third saves: the restores take turns,
// so the parameters end as one of the two states whole, and every save holds one whole state.
TEST_F (PluginStateTest, RestoresFromTwoThreadsAtOnceLeaveOneStateWhole)
{
    MivoraAudioProcessor p;
    const auto parameters = p.getParameters();
    const int count = parameters.size();

    // Every parameter at the low end of its range in one state and at the high end in the other.
    const auto stateWithAll = [&] (float normalised)
    {
        MivoraAudioProcessor source;
        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (normalised);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    };
    // Every value sits at 0 in states[0] and at 1 in states[1], so any mix of the two shows up as
    // a value at the other end.
    const juce::MemoryBlock states[] = {stateWithAll (0.0f), stateWithAll (1.0f)};
    const float ends[] = {0.0f, 1.0f};

    // Which of the two ends every value sits at: 0 or 1, or -1 for a mix or anything else.
    const auto wholeStateOf = [&] (const std::function<float (int)>& normalisedOf)
    {
        for (int which = 0; which < 2; ++which)
        {
            bool whole = true;
            for (int i = 0; i < count && whole; ++i)
                whole = std::abs (normalisedOf (i) - ends[which]) <= 1.0e-4f;
            if (whole)
                return which;
        }
        return -1;
    };
    const auto wholeSavedStateOf = [&] (const juce::MemoryBlock& saved)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int)saved.getSize());
        if (xml == nullptr)
            return -1;
        const auto tree = juce::ValueTree::fromXml (*xml);
        return wholeStateOf (
            [&] (int i)
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
                const auto child = tree.getChildWithProperty ("id", ranged->getParameterID());
                // A missing ID gives -1, which matches neither end, so a save that lacks a
                // parameter counts as mixed.
                return child.isValid() ? ranged->convertTo0to1 ((float)child.getProperty ("value")) : -1.0f;
            });
    };

    // Starting from a whole state means the saver sees a whole state even before the first round.
    p.setStateInformation (states[0].getData(), (int)states[0].getSize());
    constexpr int rounds = 200;
    std::atomic<int> ready{0};
    std::atomic<bool> restoring{true};
    std::atomic<int> saves{0}, mixedSaves{0};
    std::thread saver (
        [&]
        {
            while (restoring.load())
            {
                juce::MemoryBlock saved;
                p.getStateInformation (saved);
                saves.fetch_add (1);
                if (wholeSavedStateOf (saved) < 0)
                    mixedSaves.fetch_add (1);
            }
        });

    int mixedRounds = 0;
    // The loop stops at the first mixed round, and its number, counted from 1, is kept for the
    // failure message.
    for (int round = 0; round < rounds && mixedRounds == 0; ++round)
    {
        // The count is reset each round, so both threads wait for each other again.
        ready.store (0);
        std::vector<std::thread> hosts;
        // Each thread captures its own state pointer by value; the restore order is up to the
        // scheduler.
        for (const auto* state = std::begin (states); state != std::end (states); ++state)
            hosts.emplace_back (
                [&p, &ready, state]
                {
                    // Both start together, so their restores overlap as often as the machine allows.
                    ready.fetch_add (1);
                    // Each thread spins until both have arrived, so their restores start as close
                    // together as possible.
                    while (ready.load() < 2)
                        std::this_thread::yield();
                    p.setStateInformation (state->getData(), (int)state->getSize());
                });
        for (auto& host : hosts)
            host.join();

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        // Both the live values and a save made after both threads have joined must be one whole
        // state.
        if (wholeStateOf ([&] (int i) { return parameters[i]->getValue(); }) < 0 || wholeSavedStateOf (saved) < 0)
            mixedRounds = round + 1;
    }
    // The saver keeps running until every round is done; it is then told to stop and joined before
    // its counts are read.
    restoring.store (false);
    saver.join();

    EXPECT_EQ (mixedRounds, 0) << "a mix after round " << mixedRounds;
    // At least one save must have run alongside the restores, or the check on mixed saves would
    // prove nothing.
    EXPECT_GT (saves.load(), 0);
    EXPECT_EQ (mixedSaves.load(), 0) << "of " << saves.load() << " saves";
}
