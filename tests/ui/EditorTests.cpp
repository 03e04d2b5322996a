#include <gtest/gtest.h>

#include <cstdlib>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

// Needs a display: `make test` runs the suite under a virtual X server.
TEST (Editor, OpensAtItsFixedSizeInARealWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display; run the suite through make test";

    test::CleanUserFolder clean;
    MivoraAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 660);
    EXPECT_FALSE (editor->isResizable());

    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_NE (editor->getPeer(), nullptr);
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (snapshot.getWidth(), 1200);
    editor->removeFromDesktop();
}
