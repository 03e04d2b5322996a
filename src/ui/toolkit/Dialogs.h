#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "ui/toolkit/DesktopWindows.h"

// Dialogs and message boxes for a view in the editor. A window on the desktop has no parent to
// take its look or its place from: it takes the owner's look, and it opens centred over the
// owner's window (the editor), never in the middle of the desktop.
std::unique_ptr<juce::AlertWindow> makeDialogOver (juce::Component& owner, const juce::String& title,
                                                   const juce::String& message, juce::MessageBoxIconType icon);

// A message box with one "OK" button (Return or Escape), made as the framework's own is.
std::unique_ptr<juce::AlertWindow> makeMessageBoxOver (juce::Component& owner, const juce::String& title,
                                                       const juce::String& message, juce::MessageBoxIconType icon);

// Enters the dialog's modal state with the keyboard focus in its text field named `field` (if
// it has one) and the field's text selected: typing replaces the proposed text, Return answers.
void openDialog (juce::AlertWindow& dialog, std::function<void (int)> onClose, bool deleteWhenDismissed = false,
                 const juce::String& field = {});

// A warning message box with "OK" over the owner's window: closed by the closer when the owner
// goes at the latest, deleted once answered. onClosed runs only while the owner exists. How a
// view tells the user that something they did could not be done. Returns the box (for a
// SafePointer: it deletes itself).
juce::AlertWindow* showMessageOver (juce::Component& owner, DesktopWindowCloser& closer, const juce::String& title,
                      const juce::String& text, std::function<void()> onClosed = {});

// The title and text telling that a per-user file could not be written, so the change made
// was not kept.
inline constexpr const char* writeFailureTitle = "Couldn't Save";
juce::String writeFailureText (const juce::File& file);
// showMessageOver with those.
juce::AlertWindow* showWriteFailureOver (juce::Component& owner, DesktopWindowCloser& closer, const juce::File& file,
                           std::function<void()> onClosed = {});

// The folder a chooser starts in: the user's documents where that folder exists, else home.
juce::File existingStartFolder();

// Opens the framework's own file chooser inside the owner's window, centred over it and in the
// owner's look, with the keyboard in its file name box and the name part of a proposed file
// selected: it opens over the editor wherever the desktop would put a window of its own, and
// what the user types goes into the name. The caller keeps the chooser; deleting it closes it.
std::unique_ptr<juce::FileChooser> launchChooserOver (juce::Component& owner, const juce::String& title,
                                                      const juce::File& start, const juce::String& patterns,
                                                      int browserFlags,
                                                      std::function<void (const juce::FileChooser&)> onChosen);
