// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class ZarvexAudioProcessor;
class ZarvexAudioProcessorEditor;

/** Pictures of the real editor on a real processor: what the snapshot program writes and
    what the picture tests look at. Message thread only, with JUCE's GUI initialised and an
    X display. */
namespace zarvex::snapshot
{
/** How the editor is drawn. */
enum class Rendering
{
    software, // JUCE's software renderer, as without accelerated drawing
    openGL    // JUCE's OpenGL renderer, in the panel's own context attached on screen
};

/** One picture's setting-up. */
struct PictureSettings
{
    double scale = 1.0;                                                // interface scale, 0.5 to 2
    juce::MemoryBlock state;                                           // host state blob loaded first; empty: none
    std::vector<std::pair<juce::String, juce::String>> parameters;     // name and value, applied after the state
    Rendering rendering = Rendering::software;
};

/** Runs the message loop until the condition holds or the bound passes; the condition's
    last answer. */
bool pumpUntil (const std::function<bool()>& condition, int boundMs = 5000);

/** Runs the message loop for a time, sleeping in the system's wait between events (unlike
    pumpUntil, which polls): what an idle plug-in's message thread does. */
void runMessageLoopFor (int milliseconds);

/** Keeps X protocol errors from ending the program. JUCE installs its own tolerant X error
    handler only in stand-alone applications; in a plug-in (and in this program) Xlib's
    default handler exits on the first error. Under a bare X server there is no window
    manager, so JUCE's queries of window-manager properties such as WM_STATE name atoms
    that do not exist and fail with BadAtom, harmlessly. The handler goes to the libX11
    that JUCE loads at run time, which stays loaded. */
void tolerateXErrors();

/** True when JUCE found an X display to put windows on. */
bool hasDisplay();

/** Sets one parameter by its name (blanks and letter case do not matter: "DSPBypass",
    "dsp bypass") to a normalised value ("0.7") or to the value of one of its texts
    ("-6.0 dB", "on"). */
juce::Result setParameter (ZarvexAudioProcessor& processor, const juce::String& name, const juce::String& value);

/** Loads a state blob, then sets the parameters; stops at the first failure. */
juce::Result applySettings (ZarvexAudioProcessor& processor, const PictureSettings& settings);

/** Makes the processor's editor at the settings' scale, as a host opens it, runs one
    refresh of the panel, and draws it. With OpenGL the editor goes on screen for as long
    as it takes and the picture fails (error set) when no OpenGL context comes up. */
juce::Image takePicture (ZarvexAudioProcessor& processor, const PictureSettings& settings, juce::String& error);

/** Draws an open editor (one refresh first). For OpenGL the editor must be on screen; its
    panel's context is attached if it is not. */
juce::Image drawEditor (ZarvexAudioProcessorEditor& editor, Rendering rendering, juce::String& error);

/** True when this process has a hardware or software OpenGL driver mapped (Mesa's DRI or
    gallium drivers): proof that a real context was made, not only libGL loaded. */
bool openGLDriverIsMapped();
} // namespace zarvex::snapshot
