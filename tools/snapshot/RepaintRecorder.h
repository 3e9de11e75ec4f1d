// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvex::snapshot
{
/** Notes every repaint asked of a component or any of its descendants: JUCE hands each
    repaint up the parent chain to the first component with a cached image. Installed on
    a visible editor (setCachedComponentImage, which takes ownership) it sees every area
    the panel would redraw; drawing itself is left to the component's own painting, which
    does not pass through this object. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        ++requests;
        wholeComponent = true;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++requests;
        areas.add (area);
        return true;
    }

    void releaseResources() override {}

    void clear()
    {
        requests = 0;
        wholeComponent = false;
        areas.clear();
    }

    int requests = 0;                    // repaints asked for since the last clear
    bool wholeComponent = false;         // one of them was for the whole component
    juce::RectangleList<int> areas;      // the areas asked for, in the component's coordinates
};
} // namespace zarvex::snapshot
