// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutWindow.h"

#include "EmbeddedArt.h"
#include "core/ProductInfo.h"
#include "ui/InterfaceTexts.h"

#include <string>

namespace
{
constexpr int windowFadeMs = 35;
constexpr int bubbleFadeMs = 300;
const juce::Colour boxColour (0xffd2d2d2);    // light grey of the box
const juce::Colour dimColour (0xff202020);    // laid over the panel at half alpha
const char* const firstBubbleText = "You are uncommonly curious!";

// The box is laid out for texts of these lengths.
constexpr bool hasLength (const char* text, std::size_t length)
{
    return std::char_traits<char>::length (text) == length;
}

static_assert (hasLength (zarvex::texts::aboutVersionPrefix, 8));
static_assert (hasLength (zarvex::texts::aboutVersionPlatform, 8));
static_assert (hasLength (zarvex::texts::aboutVersionArchitecture, 4));
static_assert (hasLength (zarvex::texts::aboutInformation[0], 10));
static_assert (hasLength (zarvex::texts::aboutInformation[1], 16));
static_assert (hasLength (zarvex::texts::aboutInformation[2], 6));
static_assert (hasLength (zarvex::texts::aboutInformation[3], 11));
static_assert (hasLength (zarvex::texts::aboutInformation[4], 2));
static_assert (hasLength (zarvex::texts::aboutInformation[5], 17));

/** One row of the box: offset of its top from the box's top, height and font. */
struct LabelRow
{
    int top;
    int height;
    float fontHeight;
    bool bold;
};

constexpr LabelRow nameRow { 73, 20, 16.0f, true };
constexpr LabelRow versionRow { 93, 20, 12.0f, false };
// Each pair is a bold line with a plain line 16 pixels under it; pairs start 45 apart.
constexpr LabelRow infoRows[6] = {
    { 125, 22, 14.0f, true }, { 141, 22, 14.0f, false },
    { 170, 22, 14.0f, true }, { 186, 22, 14.0f, false },
    { 215, 22, 14.0f, true }, { 231, 22, 14.0f, false }
};
constexpr LabelRow noticeRow { 268, 42, 14.0f, false };

juce::Font fontFor (const LabelRow& row)
{
    return juce::Font (row.fontHeight, row.bold ? juce::Font::bold : juce::Font::plain);
}

void prepareLabel (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

AboutWindow::AboutWindow()
{
    prepareLabel (nameLabel);
    prepareLabel (versionLabel);
    prepareLabel (noticeLabel);

    for (auto& label : infoLabels)
        prepareLabel (label);

    setAlwaysOnTop (true);
}

AboutWindow::~AboutWindow()
{
    bubble.removeMouseListener (this);
    logo.reset();
}

void AboutWindow::resized()
{
    boxX = (getWidth() - boxWidth) / 2;
    boxY = (getHeight() - boxHeight) / 2;
    updateLayout();
}

void AboutWindow::updateLayout()
{
    logo = quenzil::EmbeddedArt::loadIcon ("brindlewax-logo.svg", findColour (juce::Label::textColourId));

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit (juce::Rectangle<int> (boxX, boxY + 11, boxWidth, 48).toFloat(),
                                 juce::RectanglePlacement::centred);
    }

    const auto placeLabel = [this] (juce::Label& label, const LabelRow& row, const juce::String& text)
    {
        addAndMakeVisible (label);
        label.setJustificationType (juce::Justification::centred);
        label.setBounds (boxX, boxY + row.top, boxWidth, row.height);
        label.setFont (fontFor (row));
        label.setText (text, juce::dontSendNotification);
        label.setInterceptsMouseClicks (false, false);
    };

    using namespace zarvex;

    placeLabel (nameLabel, nameRow, productInfo::productName);
    placeLabel (versionLabel, versionRow,
                juce::translate (texts::aboutVersionPrefix) + productInfo::versionText
                    + juce::translate (texts::aboutVersionPlatform) + juce::translate (texts::aboutVersionArchitecture) + ")");

    for (int i = 0; i < 6; ++i)
        placeLabel (infoLabels[i], infoRows[i], juce::translate (texts::aboutInformation[i]));

    placeLabel (noticeLabel, noticeRow, juce::translate (texts::aboutRightsNotice));

    // Added hidden; a bubble that is showing stays, with its first text back.
    addChildComponent (bubble);
    bubble.setBounds (boxX + 15, boxY + 77, boxWidth - 30, 40);
    bubble.setBubbleText (firstBubbleText);
    bubble.setBubbleFont (juce::Font (14.0f, juce::Font::plain));
    bubble.addMouseListener (this, true);
}

void AboutWindow::show (int clicksToCloseWindow)
{
    resized();
    windowAnimator.fadeIn (this, windowFadeMs);

    clicksToClose = clicksToCloseWindow;
    outsideClicks = 0;
    logoClicks = 0;

    // A bubble that has only just begun to fade in is still at alpha 0 but showing; it
    // is hidden as well.
    if (bubble.getAlpha() > 0.0f || bubble.isVisible())
        bubbleAnimator.fadeOut (&bubble, bubbleFadeMs);
}

void AboutWindow::paint (juce::Graphics& g)
{
    g.fillAll (dimColour.withAlpha (0.5f));

    const juce::Rectangle<float> box ((float) boxX + 1.0f, (float) boxY + 1.0f,
                                      (float) boxWidth - 2.0f, (float) boxHeight - 2.0f);

    g.setColour (boxColour.withAlpha (0.95f));
    g.fillRoundedRectangle (box, 7.0f);

    g.setColour (boxColour.darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (box, 7.0f, 1.0f);
}

bool AboutWindow::isOnLogoBand (juce::Point<int> position) const noexcept
{
    return boxX <= position.x && position.x <= boxX + boxWidth
        && boxY + 10 < position.y && position.y <= boxY + 59;
}

void AboutWindow::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the bubble arrive here too (the window listens to it). The band is
    // tested in window coordinates, so a press on the bubble never counts as one on the
    // logo whatever the window's size.
    if (isOnLogoBand (e.getEventRelativeTo (this).getPosition()))
    {
        logoClicked();
        return;
    }

    if (e.eventComponent == &bubble)
    {
        if (bubble.getAlpha() > 0.0f)
            bubbleAnimator.fadeOut (&bubble, bubbleFadeMs);

        return;
    }

    ++outsideClicks;

    if (outsideClicks >= clicksToClose && getAlpha() > 0.0f)
        windowAnimator.fadeOut (this, windowFadeMs);
}

void AboutWindow::logoClicked()
{
    ++logoClicks;

    switch (logoClicks)
    {
        case 4:  bubbleAnimator.fadeIn (&bubble, bubbleFadeMs); break;
        case 6:  bubble.setBubbleText ("Look behind you,\na Three-Headed Monkey!"); break;
        case 8:  bubble.setBubbleText ("Banana Hammock."); break;
        case 10: bubble.setBubbleText ("What happens if you\nclick it 42 times?"); break;
        case 38: bubble.setBubbleText ("The answer is..."); break;
        case 42: bubble.setBubbleText ("42"); break;
        default: break;
    }
}
