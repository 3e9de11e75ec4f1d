// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded Open Sans faces: shared by every look-and-feel while one exists, released
// with the last one, and made again on demand.
#include "UiTestSupport.h"

#include "core/ZarvexAudioProcessor.h"
#include "ui/toolkit/QuenzilLookAndFeel.h"
#include "ui/toolkit/SharedTypefaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using quenzil::QuenzilLookAndFeel;
using quenzil::SharedTypefaces;

namespace
{
/** Dark pixels of a text drawn in the font on white. */
int inkOf (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::RGB, 200, 40, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (text, 0, 0, 200, 40, juce::Justification::centredLeft, false);

    int count = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                ++count;

    return count;
}

// These tests need to be the only holders of the faces in the process while they run:
// nothing else here keeps a look-and-feel or processor alive between tests.
TEST (SharedTypefaces, AllHoldersShareOneParseOfEachFace)
{
    SharedTypefaces first;
    QuenzilLookAndFeel lnf;
    auto second = std::make_unique<SharedTypefaces>();

    const auto regular = first.getRegular();
    const auto bold = first.getBold();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_NE (regular.get(), bold.get());

    EXPECT_EQ (second->getRegular().get(), regular.get());
    EXPECT_EQ (second->getBold().get(), bold.get());
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (10.0f)).get(), regular.get());
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (10.0f, juce::Font::bold)).get(), bold.get());

    EXPECT_EQ (regular->getName(), "Open Sans");
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_EQ (bold->getName(), "Open Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");
}

TEST (SharedTypefaces, TheLastHolderReleasesTheFacesAndTheNextOneParsesThemAgain)
{
    juce::Typeface::Ptr regular, bold;

    {
        auto holder = std::make_unique<SharedTypefaces>();
        auto lnf = std::make_unique<QuenzilLookAndFeel>();
        regular = holder->getRegular();
        bold = lnf->getTypefaceForFont (juce::Font (10.0f, juce::Font::bold));

        holder.reset();
        // A look-and-feel still holds them: the same faces.
        EXPECT_EQ (SharedTypefaces().getRegular().get(), regular.get());
        EXPECT_GT (regular->getReferenceCount(), 1);
    }

    // Only this test refers to them now.
    EXPECT_EQ (regular->getReferenceCount(), 1);
    EXPECT_EQ (bold->getReferenceCount(), 1);

    // A new holder parses them again: a different object while the old one still lives.
    SharedTypefaces fresh;
    ASSERT_NE (fresh.getRegular(), nullptr);
    EXPECT_NE (fresh.getRegular().get(), regular.get());
    EXPECT_NE (fresh.getBold().get(), bold.get());
    EXPECT_EQ (fresh.getBold()->getStyle(), "Bold");
}

TEST (SharedTypefaces, FontsResolveAfterManyLookAndFeelsCameAndWent)
{
    juce::Font keptFromAGoneLookAndFeel;

    for (int round = 0; round < 40; ++round)
    {
        std::vector<std::unique_ptr<QuenzilLookAndFeel>> several;

        for (int i = 0; i < 1 + round % 3; ++i)
            several.push_back (std::make_unique<QuenzilLookAndFeel>());

        // Some rounds use the faces, some never ask for them.
        if (round % 2 == 0)
        {
            juce::Label title ("pluginName", "Zarvex");
            keptFromAGoneLookAndFeel = several.front()->getLabelFont (title);
            ASSERT_GT (inkOf (keptFromAGoneLookAndFeel, "Zarvex"), 50) << "round " << round;
        }
    }

    // A font made while a look-and-feel lived keeps its face after every holder went.
    EXPECT_EQ (keptFromAGoneLookAndFeel.getTypefaceStyle(), "Bold");
    EXPECT_GT (inkOf (keptFromAGoneLookAndFeel, "Zarvex"), 50);

    QuenzilLookAndFeel lnf;
    const auto face = lnf.getTypefaceForFont (juce::Font (12.0f));
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Open Sans");
    EXPECT_GT (inkOf (lnf.getRegularFont (20.0f), "Zarvex"), 50);
    EXPECT_GT (inkOf (lnf.getBoldFont (20.0f), "Zarvex"), inkOf (lnf.getRegularFont (20.0f), "Zarvex"));
}

TEST (ProcessorLookAndFeel, EachProcessorOwnsOneAndAllShareTheFaces)
{
    auto first = std::make_unique<ZarvexAudioProcessor>();
    auto second = std::make_unique<ZarvexAudioProcessor>();

    ASSERT_NE (first->lookAndFeel, nullptr);
    ASSERT_NE (second->lookAndFeel, nullptr);
    EXPECT_NE (first->lookAndFeel.get(), second->lookAndFeel.get());
    EXPECT_EQ (first->lookAndFeel->findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffd2d2d2));

    const auto face = first->lookAndFeel->getTypefaceForFont (juce::Font (12.0f));
    EXPECT_EQ (second->lookAndFeel->getTypefaceForFont (juce::Font (12.0f)).get(), face.get());

    // Never made JUCE's default: text that names no face still resolves through JUCE's own.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), first->lookAndFeel.get());
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), second->lookAndFeel.get());

    // The processors are the only holders: the faces go with the last of them.
    first.reset();
    EXPECT_GT (face->getReferenceCount(), 1);
    second.reset();
    EXPECT_EQ (face->getReferenceCount(), 1);
}
} // namespace
