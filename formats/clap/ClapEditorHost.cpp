// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapEditorHost.h"

#include <cmath>
#include <cstdint>
#include <optional>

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

namespace
{
    /** x rounded to the nearest integer, halves down, for x = numerator / denominator
        (both positive). */
    std::uint64_t roundHalfDown (std::uint64_t numerator, std::uint64_t denominator) noexcept
    {
        return (2 * numerator + denominator - 1) / (2 * denominator);
    }

    /** For an editor that scales one layout as a whole, keeping its proportions between
        a smallest and a largest size: the largest of its sizes that fits into width x
        height, the smallest when none does, the largest when all do. None when the
        constrainer describes no such editor.

        The editor's sizes are its largest size times one scale t, each side rounded
        (halves down), for t from smallest / largest to 1. The scale is the one that
        fills the given size to the far edge of its last pixel (width + 1/2 wide, the
        same for the height), whichever side is tighter. So both sides come from one
        scale; a size answered here is answered with itself, and taken exactly, so a
        host that sizes the window until the answer stands still moves it once; and the
        sizes the editor sets itself at round scales (1250 x 412 at 1.25) are answers
        too. The arithmetic is exact: no quotient rounded in floating point can push a
        side one pixel off. */
    std::optional<juce::Rectangle<int>> proportionalSize (const juce::ComponentBoundsConstrainer& constrainer,
                                                          int width, int height)
    {
        constexpr int largestSide = 1 << 20;
        const std::int64_t maxW = constrainer.getMaximumWidth(), maxH = constrainer.getMaximumHeight();
        const std::int64_t minW = constrainer.getMinimumWidth();
        const double ratio = constrainer.getFixedAspectRatio();

        if (ratio <= 0.0 || minW <= 0 || minW > maxW || maxW > largestSide || maxH <= 0 || maxH > largestSide
            || std::abs ((double) maxW - ratio * (double) maxH) > 1.0)
            return std::nullopt;

        const std::uint64_t w = (std::uint64_t) juce::jmax (0, width), h = (std::uint64_t) juce::jmax (0, height);

        // t = numerator / denominator: the smaller of the two sides' scales.
        std::uint64_t numerator = 2 * w + 1, denominator = 2 * (std::uint64_t) maxW;

        if ((2 * h + 1) * (std::uint64_t) maxW < numerator * (std::uint64_t) maxH)
        {
            numerator = 2 * h + 1;
            denominator = 2 * (std::uint64_t) maxH;
        }

        if (numerator >= denominator)
        {
            numerator = denominator = 1;
        }
        else if (numerator * (std::uint64_t) maxW < (std::uint64_t) minW * denominator)
        {
            numerator = (std::uint64_t) minW;
            denominator = (std::uint64_t) maxW;
        }

        return juce::Rectangle<int> ((int) roundHalfDown ((std::uint64_t) maxW * numerator, denominator),
                                     (int) roundHalfDown ((std::uint64_t) maxH * numerator, denominator));
    }
} // namespace

juce::Rectangle<int> ClapEditorHost::constrainSize (int width, int height) const
{
    if (editor == nullptr)
        return {};

    if (auto* constrainer = editor->getConstrainer())
        if (const auto size = proportionalSize (*constrainer, width, height))
            return *size;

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
