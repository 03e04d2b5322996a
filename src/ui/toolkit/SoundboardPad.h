#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One soundboard tile on the stage: empty, loaded or playing, with a progress bar, a drop
// target for audio files and callbacks for presses, releases and right clicks. It never
// reads the engine: its owner pushes the name, the playing state and the progress in.
class SoundboardPad final : public juce::Component, public juce::FileDragAndDropTarget, private juce::ChangeListener
{
public:
    explicit SoundboardPad (int padIndex);
    ~SoundboardPad() override;

    void setDisplayName (const juce::String& name);
    void setPlaying (bool shouldBePlaying);
    void setProgress (float newProgress);

    const juce::String& getDisplayName() const noexcept { return displayName; }
    bool isLoaded() const noexcept { return displayName.isNotEmpty(); }
    bool isPlaying() const noexcept { return playing; }
    bool isDragHover() const noexcept { return dragHover; }
    float getProgress() const noexcept { return progress; }

    // The audio file endings the tile accepts, compared without regard to case.
    static bool isSupportedAudioFile (const juce::String& path);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    std::function<void()> onLoadRequest;
    std::function<void()> onPress;
    std::function<void()> onRelease;
    std::function<void()> onOptionsRequest;
    std::function<void (const juce::StringArray&)> onFilesDropped;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const int padIndex;
    juce::String displayName;
    bool playing = false;
    bool dragHover = false;
    float progress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPad)
};
