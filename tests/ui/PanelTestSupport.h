// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestEnvironment.h"
#include "ToolkitTestSupport.h"

#include "core/ZarvexAudioProcessor.h"
#include "ui/editor/ZarvexAudioProcessorEditor.h"
#include "ui/editor/ZarvexPluginWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

#include <memory>

/** Mean difference per colour channel (0 to 255) of two pictures over an area. */
inline double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
        }
    }

    return sum / (3.0 * area.getWidth() * area.getHeight());
}

namespace zarvex::test
{
/** Every component under a root (the root excluded), depth first, parents before children. */
inline juce::Array<juce::Component*> allDescendants (juce::Component& root)
{
    juce::Array<juce::Component*> found;

    for (auto* child : root.getChildren())
    {
        found.add (child);
        found.addArray (allDescendants (*child));
    }

    return found;
}

/** The panel's direct children with the given accessible title. */
inline juce::Array<juce::Component*> childrenTitled (juce::Component& panel, const juce::String& title)
{
    juce::Array<juce::Component*> found;

    for (auto* child : panel.getChildren())
        if (child->getTitle() == title)
            found.add (child);

    return found;
}

/** A processor with its editor, made the way a host makes them (createEditor), in its
    own data folder. The product settings may be written before the processor is made,
    so that it reads them as an instance starting in that folder would. */
class PanelFixture
{
public:
    PanelFixture() = default;

    ~PanelFixture()
    {
        closeEditor();
        processor.reset();
    }

    /** Writes the product settings file before the processor exists. */
    void writeProductSettings (const juce::String& attributes) const
    {
        const auto folder = dataFolder.getDataRoot().getChildFile ("Brindlewax").getChildFile ("Settings");
        folder.createDirectory();
        productSettingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Zarvex_GLOBAL_SETTINGS "
                                               + attributes + "/>\n");
    }

    juce::File productSettingsFile() const
    {
        return dataFolder.getDataRoot().getChildFile ("Brindlewax").getChildFile ("Settings").getChildFile ("Zarvex.qxs");
    }

    ZarvexAudioProcessor& makeProcessor()
    {
        if (processor == nullptr)
            processor = std::make_unique<ZarvexAudioProcessor>();

        return *processor;
    }

    ZarvexAudioProcessorEditor& openEditor()
    {
        auto& p = makeProcessor();
        closeEditor();
        editor.reset (dynamic_cast<ZarvexAudioProcessorEditor*> (p.createEditor()));
        return *editor;
    }

    void closeEditor()
    {
        if (editor != nullptr)
        {
            if (editor->isOnDesktop())
                editor->removeFromDesktop();

            if (processor != nullptr)
                processor->editorBeingDeleted (editor.get());

            editor.reset();
        }
    }

    /** Puts the editor into a real top-level window on the X display. */
    void putEditorOnDesktop()
    {
        tolerateXErrors();
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpUntil ([this] { return editor->getPeer() != nullptr; });
    }

    ZarvexPluginWindow& panel() const { return *editor->getPanel(); }

    ScopedDataFolder dataFolder;                      // settings and presets of this test
    std::unique_ptr<ZarvexAudioProcessor> processor;  // the instance
    std::unique_ptr<ZarvexAudioProcessorEditor> editor; // its editor while open
};
} // namespace zarvex::test
