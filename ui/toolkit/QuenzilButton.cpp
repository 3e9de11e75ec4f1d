// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilButton.h"

#include "EmbeddedArt.h"
#include "LockMenu.h"

namespace quenzil
{
namespace
{
/** The modifier and button state of the moment, as the X server reports it. */
juce::ModifierKeys modifiersNow()
{
    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

bool isMenuPress (const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || mods.isCtrlDown();
}
} // namespace

QuenzilButton::QuenzilButton()
    : juce::ImageButton (juce::String())
{
    lockIcon.setImage (EmbeddedArt::loadImage ("lock.png"), juce::RectanglePlacement::centred);
    lockIcon.setBounds (2, 2, 13, 13);
    lockIcon.setInterceptsMouseClicks (false, false);
    addChildComponent (lockIcon);

    lockMenu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QuenzilButton::~QuenzilButton()
{
    stopTimer();
}

void QuenzilButton::setButtonImages (const juce::Image& normal, const juce::Image& down,
                                     bool applyScale, float opacity)
{
    imageOpacity = opacity;
    setImages (true, true, true,
               normal, opacity, juce::Colours::transparentBlack,
               juce::Image(), opacity, juce::Colours::transparentBlack,
               down, opacity, juce::Colours::transparentBlack,
               0.0f);

    if (normal.isValid())
    {
        imageWidth = normal.getWidth();
        imageHeight = normal.getHeight();
    }

    if (applyScale)
    {
        normaliseScale();
        setSize (imageWidth / scale, imageHeight / scale);
    }
}

void QuenzilButton::initImageButton (const juce::Image& normal, const juce::Image& down, int x, int y,
                                     juce::Button::Listener* listener)
{
    setBounds (x, y, 50, 50);
    setButtonImages (normal, down, false, 1.0f);

    if (listener != nullptr)
        addListener (listener);

    setClickingTogglesState (false);
}

void QuenzilButton::initParameterButton (juce::AudioProcessorParameter* parameterToUse, const juce::Image& normal,
                                         const juce::Image& down, int x, int y)
{
    setBounds (x, y, 50, 50);
    setButtonImages (normal, down, false, 1.0f);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);

    parameter = parameterToUse;

    if (parameter != nullptr)
    {
        lockable = true;
        setToggleState (parameterIsOn(), juce::dontSendNotification);
        setTitle (parameter->getName (50));
    }

    normaliseScale();
    setBounds (x, y, imageWidth / scale, imageHeight / scale);
    lockMenu.setLookAndFeel (&getLookAndFeel());
}

void QuenzilButton::addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void QuenzilButton::updateFromParameter()
{
    if (parameter != nullptr)
        setToggleState (parameterIsOn(), juce::dontSendNotification);
}

bool QuenzilButton::parameterIsOn() const
{
    // The engine and the switch's own text count 0.5 as on; so does the picture.
    return parameter->getValue() >= 0.5f;
}

void QuenzilButton::normaliseScale() noexcept
{
    if (scale < 1 || scale > 3)
        scale = 1;
}

juce::Image QuenzilButton::getCurrentImage() const
{
    return getToggleState() ? getDownImage() : getNormalImage();
}

void QuenzilButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto image = getCurrentImage();

    if (! image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Fitted into the button keeping its proportions, centred, as JUCE's image button does.
    const float imageRatio = (float) image.getHeight() / (float) image.getWidth();
    const float buttonRatio = (float) getHeight() / (float) getWidth();
    int w = getWidth();
    int h = getHeight();

    if (imageRatio > buttonRatio)
        w = juce::roundToInt ((float) h / imageRatio);
    else
        h = juce::roundToInt ((float) w * imageRatio);

    getLookAndFeel().drawImageButton (g, &image, (getWidth() - w) / 2, (getHeight() - h) / 2, w, h,
                                      juce::Colours::transparentBlack, imageOpacity, *this);
}

void QuenzilButton::mouseDown (const juce::MouseEvent& e)
{
    auto mods = modifiersNow();

    if (swapMouseButtons)
    {
        if (mods.isRightButtonDown())
            mods = mods.withoutFlags (juce::ModifierKeys::rightButtonModifier).withFlags (juce::ModifierKeys::leftButtonModifier);
        else
            mods = mods.withoutFlags (juce::ModifierKeys::leftButtonModifier).withFlags (juce::ModifierKeys::rightButtonModifier);
    }

    // A menu press never reaches the button itself, so it never clicks.
    if (isMenuPress (mods))
    {
        if (lockable)
            showLockMenu();

        return;
    }

    // A momentary button shows its on picture while it is held.
    if (! getClickingTogglesState())
    {
        setToggleState (true, juce::dontSendNotification);
        shownPressed = true;
    }

    juce::ImageButton::mouseDown (e);
}

void QuenzilButton::mouseUp (const juce::MouseEvent& e)
{
    // Whatever is held at the release (Ctrl, another button), a press that showed the on
    // picture ends at rest.
    if (shownPressed)
    {
        shownPressed = false;
        startTimer (flashMilliseconds);
    }

    juce::ImageButton::mouseUp (e);
}

void QuenzilButton::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A switch follows the wheel whether or not it is bound to a parameter (the meter
    // source is not). A momentary button (the preset, save, delete, randomize and menu
    // buttons of the top bar) lets the wheel pass to its parent, so scrolling over it
    // never clicks it.
    if (! getClickingTogglesState())
    {
        juce::ImageButton::mouseWheelMove (e, wheel);
        return;
    }

    if (wheel.deltaY > 0.01f || wheel.deltaX < -0.01f)
        setToggleState (true, juce::sendNotification);
    else if (wheel.deltaY < -0.01f || wheel.deltaX > 0.01f)
        setToggleState (false, juce::sendNotification);
}

void QuenzilButton::lookAndFeelChanged()
{
    juce::ImageButton::lookAndFeelChanged();
    lockMenu.setLookAndFeel (&getLookAndFeel());
}

bool QuenzilButton::keyPressed (const juce::KeyPress&)
{
    return false;
}

void QuenzilButton::timerCallback()
{
    setToggleState (false, juce::dontSendNotification);
    stopTimer();
}

void QuenzilButton::showLockMenu()
{
    // The button's look-and-feel of the moment, also when it was set up before it joined
    // the panel whose look-and-feel it inherits: the menu then opens inside that panel.
    lockMenu.setLookAndFeel (&getLookAndFeel());
    lockMenu.clear();
    lockmenu::addItems (lockMenu, locked, findColour (juce::Label::textColourId));

    lockMenu.showMenuAsync (juce::PopupMenu::Options()
                                .withTargetComponent (this)
                                .withMousePosition()
                                .withStandardItemHeight (24),
                            juce::ModalCallbackFunction::forComponent (lockMenuCallback, this));
}

void QuenzilButton::lockMenuCallback (int result, QuenzilButton* button)
{
    if (button != nullptr && result != 0)
        button->handleLockMenuResult (result);
}

void QuenzilButton::handleLockMenuResult (int result)
{
    switch (result)
    {
        case lockmenu::lockItem:
            locked = true;
            if (lockable)
                lockIcon.setVisible (true);
            sendActionMessage (lockmenu::updateMessage);
            break;

        case lockmenu::unlockItem:
            // A button that is not lockable is one that must stay locked.
            if (lockable)
            {
                locked = false;
                lockIcon.setVisible (false);
            }
            sendActionMessage (lockmenu::updateMessage);
            break;

        case lockmenu::lockAllItem:
            sendActionMessage (lockmenu::lockAllMessage);
            break;

        case lockmenu::unlockAllItem:
            sendActionMessage (lockmenu::unlockAllMessage);
            break;

        default:
            break;
    }
}
} // namespace quenzil
