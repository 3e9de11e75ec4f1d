// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapEditorHost.h"

namespace zarvex::clap
{
ClapEditorHost::ClapEditorHost (juce::AudioProcessor& p, std::function<void (int, int)> onResized)
    : processor (p), onEditorResized (std::move (onResized))
{
    setOpaque (true);
    editor.reset (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return;

    addAndMakeVisible (*editor);
    editor->addComponentListener (this);
    followEditorSize();
}

ClapEditorHost::~ClapEditorHost()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
        removeChildComponent (editor.get());
        editor.reset();
    }

    if (isOnDesktop())
        removeFromDesktop();
}

bool ClapEditorHost::isEditorResizable() const noexcept
{
    return editor != nullptr && editor->isResizable();
}

juce::ComponentBoundsConstrainer* ClapEditorHost::getEditorConstrainer() const noexcept
{
    return editor != nullptr ? editor->getConstrainer() : nullptr;
}

juce::Rectangle<int> ClapEditorHost::constrainSize (int width, int height) const
{
    if (editor == nullptr)
        return {};

    juce::Rectangle<int> bounds (0, 0, juce::jmax (1, width), juce::jmax (1, height));

    if (auto* constrainer = editor->getConstrainer())
        constrainer->checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);

    return bounds.withZeroOrigin();
}

void ClapEditorHost::setSizeFromHost (int width, int height)
{
    if (editor == nullptr)
        return;

    const juce::ScopedValueSetter<bool> scope (sizingFromHost, true);
    const auto bounds = constrainSize (width, height);
    editor->setBounds (bounds);
    followEditorSize();
}

void ClapEditorHost::attachToHostWindow (unsigned long x11Window)
{
    setVisible (false);

    if (isOnDesktop())
        removeFromDesktop();

    addToDesktop (0, reinterpret_cast<void*> (x11Window));
    setVisible (true);
}

double ClapEditorHost::getPlatformScale() const
{
    if (auto* peer = getPeer())
        return juce::jmax (0.25, peer->getPlatformScaleFactor());

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return juce::jmax (0.25, display->scale);

    return 1.0;
}

void ClapEditorHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void ClapEditorHost::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component != editor.get() || ! wasResized || sizingFromHost)
        return;

    followEditorSize();

    if (onEditorResized)
        onEditorResized (getWidth(), getHeight());
}

void ClapEditorHost::followEditorSize()
{
    if (editor == nullptr)
        return;

    // The editor may scale itself with a transform; the area it covers is what counts.
    editor->setTopLeftPosition (0, 0);
    const auto covered = getLocalArea (editor.get(), editor->getLocalBounds());
    setSize (juce::jmax (1, covered.getWidth()), juce::jmax (1, covered.getHeight()));
}
} // namespace zarvex::clap
