// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu of the real panel, opened with the Options button and walked with the
// keys as a user does: entries and ticks, what each entry changes in the processor, the
// editor, the settings files and the clipboard, and what happens when the editor closes
// around an open menu or a chosen entry.
#include "OptionsMenuTestSupport.h"

#include "ui/InterfaceTexts.h"

#include <juce_dsp/juce_dsp.h>

using namespace zarvex::test;

namespace
{
namespace texts = zarvex::texts;

// A menu path is one label for a top-level entry, or a submenu label followed by the entry's
// label.
const juce::StringArray softClip { "Soft Clip" };
const juce::StringArray stereoLink { texts::optionsStereoLink };
const juce::StringArray notifications { texts::optionsNotifications };
const juce::StringArray swapButtons { texts::optionsSwapMouseButtons };
const juce::StringArray acceleratedDrawing { texts::optionsAcceleratedDrawing };
const juce::StringArray help { texts::optionsHelp };
const juce::StringArray about { texts::optionsAbout };
const juce::StringArray copySettings { texts::optionsSettings, texts::optionsCopySettings };
const juce::StringArray pasteSettings { texts::optionsSettings, texts::optionsPasteSettings };

juce::StringArray oversampling (const char* label) { return { "Oversampling", label }; }
juce::StringArray windowSize (const char* label) { return { texts::optionsInterfaceSize, label }; }

/** Every file of the settings folder with its content. */
std::map<juce::String, juce::String> settingsFiles (const juce::File& folder)
{
    // Maps each top-level file name of the folder, found without recursing, to its content.
    // Comparing two such maps catches any file added, removed or rewritten.
    std::map<juce::String, juce::String> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        files[file.getFileName()] = file.loadFileAsString();

    return files;
}

using OptionsMenu = OptionsMenuFixture;

//==============================================================================
TEST_F (OptionsMenu, FreshInstanceShowsEveryEntryInOrderWithItsTick)
{
    // Nothing stored: the news switch reads as on.
    writeMakerWideSettings ({});
    // The maker-wide file exists but holds no news switch.
    openEditor();
    openOptionsMenu();

    // In the outline, "[label]" starts a submenu whose entries are indented by two spaces, " *"
    // marks a tick, and "---" is a separator.
    const juce::StringArray expected {
        "Soft Clip *",
        "Stereo Link Compressors *",
        "[Oversampling]",
        "  Off *",
        "  2x",
        "  4x",
        "  8x",
        "  16x",
        "---",
        "[Window Size]",
        "  Small",
        "  Standard *",
        "  Big",
        "[Copy/Paste Preset]",
        "  Copy to Clipboard",
        "  Paste from Clipboard",
        "---",
        "Notifications *",
        "Swap Mouse Buttons",
        "OpenGL Rendering",
        "---",
        "Online Manual",
        "About",
    };

    // Both sides start with a newline so that a failure prints each outline from its own first
    // line.
    EXPECT_EQ ("\n" + menuOutline (panel().optionsMenu).joinIntoString ("\n"), "\n" + expected.joinIntoString ("\n"));

    // Each entry carries its own action; none answers with a result number.
    std::function<void (const juce::PopupMenu&)> checkActions = [&] (const juce::PopupMenu& menu)
    {
        // Walks the menu recursively. No item may have an ID of 1 or more, and every entry that is
        // neither a submenu nor a separator must carry an action. std::function is used because
        // the lambda calls itself.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            EXPECT_LT (item.itemID, 1) << item.text;

            if (item.subMenu != nullptr)
            {
                checkActions (*item.subMenu);
            }
            else if (! item.isSeparator)
            {
                EXPECT_TRUE (item.action != nullptr) << item.text;
            }
        }
    };

    checkActions (panel().optionsMenu);

    // The menu opens at the Options button, drawn with the product's look.
    auto* menuWindow = findOpenMenu();
    ASSERT_NE (menuWindow, nullptr);
    const auto button = panel().optionsButton.getScreenBounds();
    const auto shown = menuWindow->getScreenBounds();
    // The menu's top must be within 4 pixels of the button's bottom, and its horizontal span must
    // overlap the button's.
    EXPECT_NEAR (shown.getY(), button.getBottom(), 4) << shown.toString() << " under " << button.toString();
    EXPECT_TRUE (shown.getX() <= button.getRight() && shown.getRight() >= button.getX())
        << shown.toString() << " under " << button.toString();
    // The menu window uses the processor's own look-and-feel object.
    EXPECT_EQ (&menuWindow->getLookAndFeel(), processor().lookAndFeel.get());

    // Escape closes the menu. Waiting until no menu is found keeps a leftover menu from reaching
    // later checks.
    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    EXPECT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
}

TEST_F (OptionsMenu, TicksShowTheStateAtEachOpening)
{
    processor().softClipEnabled = false;
    processor().stereoLink = false;
    processor().setOversampling (8);
    processor().swapMouseButtons = true;
    openEditor();

    // The menu is opened and closed once. isTicked then reads the ticks it was built with, so the
    // state must be set before opening.
    openOptionsMenu();
    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    EXPECT_FALSE (isTicked (softClip));
    EXPECT_FALSE (isTicked (stereoLink));
    EXPECT_TRUE (isTicked (oversampling ("8x")));
    EXPECT_FALSE (isTicked (oversampling ("Off")));
    EXPECT_FALSE (isTicked (notifications)); // the test folder switches the news off
    EXPECT_TRUE (isTicked (swapButtons));

    // Changed behind the menu's back (a host restoring a state): the next opening shows it.
    processor().softClipEnabled = true;
    // The processor changes with no menu involved, and the next opening rebuilds the ticks,
    // leaving exactly one oversampling tick, on 16x.
    processor().setOversampling (16);
    openOptionsMenu();
    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    EXPECT_TRUE (isTicked (softClip));

    for (const char* factor : { "Off", "2x", "4x", "8x" })
        EXPECT_FALSE (isTicked (oversampling (factor))) << factor;

    EXPECT_TRUE (isTicked (oversampling ("16x")));
}

//==============================================================================
struct ProcessingSwitch
{
    const char* name;
    const char* label;
    const char* attribute;                            // in the settings XML
    // A pointer to a member lets one test body flip either atomic flag of the processor.
    std::atomic<bool> ZarvexAudioProcessor::*flag;    // the processor's field
};

// gtest prints the case's name in failure messages instead of its raw bytes.
void PrintTo (const ProcessingSwitch& c, std::ostream* os) { *os << c.name; }

class ProcessingSwitchEntry : public OptionsMenuFixture,
                              public ::testing::WithParamInterface<ProcessingSwitch> {};

TEST_P (ProcessingSwitchEntry, FlipsTheProcessorsFlagWhichTravelsWithTheStateOnly)
{
    zarvex::test::ScopedClipboardTurn clipboardTurn;
    const auto& option = GetParam();
    const juce::StringArray entry { option.label };
    openEditor();
    // The editor's delayed save is awaited before the files are captured, so a late save cannot
    // later look like a write by the entry.
    waitForTheEditorsOwnSave();

    auto& flag = processor().*option.flag;
    // Both switches start on, so the first choice turns the flag off.
    ASSERT_TRUE (flag.load());
    const auto filesBefore = settingsFiles (settingsFolder());
    ASSERT_FALSE (filesBefore.empty());

    choose (entry);
    EXPECT_FALSE (flag.load());
    EXPECT_FALSE (isTickedAtOpening (entry));

    // It is part of the sound: the clipboard copy and the host state carry it.
    choose (copySettings);
    const auto copied = juce::XmlDocument::parse (juce::SystemClipboard::getTextFromClipboard());
    ASSERT_NE (copied, nullptr);
    EXPECT_EQ (copied->getStringAttribute (option.attribute), "0");
    EXPECT_EQ (processor().createSettingsXml()->getStringAttribute (option.attribute), "0");

    choose (entry);
    EXPECT_TRUE (flag.load());
    EXPECT_TRUE (isTickedAtOpening (entry));

    // No preference file changes.
    EXPECT_EQ (settingsFiles (settingsFolder()), filesBefore);
}

// The soft clip flag is stored under the "Limiter" attribute.
const ProcessingSwitch processingSwitches[] = {
    { "SoftClip", "Soft Clip", "Limiter", &ZarvexAudioProcessor::softClipEnabled },
    { "StereoLink", texts::optionsStereoLink, "StereoLink", &ZarvexAudioProcessor::stereoLink },
};

INSTANTIATE_TEST_SUITE_P (Switches, ProcessingSwitchEntry, ::testing::ValuesIn (processingSwitches),
                          [] (const auto& c) { return std::string (c.param.name); });

//==============================================================================
/** What the host hears of the processor's latency. */
struct HostLatencyEar : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    // Records the latency only at notices that report a latency change, in order, so the last
    // entry is the latency the host was last told.
    void audioProcessorChanged (juce::AudioProcessor* changed, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            heard.add (changed->getLatencySamples());
    }

    juce::Array<int> heard; // the latency at each notice of a change
};

/** The latency of JUCE's own oversampler with the filters the engine reproduces (half-band
    equiripple stages, not maximum quality, fractional latency), made apart from it. */
int oversamplerLatency (int factor)
{
    // Factor 1 means oversampling is off, with no latency and no oversampler built.
    if (factor == 1)
        return 0;

    // Each stage doubles the rate: 2 takes 1 stage, 4 takes 2, 8 takes 3, and any other factor
    // takes 4, which is 16x.
    const size_t stages = factor == 2 ? 1 : factor == 4 ? 2 : factor == 8 ? 3 : 4;
    // Two channels, the equiripple half-band filter, no maximum quality and no integer latency.
    // The fractional latency is rounded to whole samples.
    juce::dsp::Oversampling<float> oversampler (2, stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                false, false);
    oversampler.initProcessing (256);
    return juce::roundToInt (oversampler.getLatencyInSamples());
}

struct FactorCase
{
    const char* label;
    int factor;
};

void PrintTo (const FactorCase& c, std::ostream* os) { *os << c.label; }

class OversamplingEntry : public OptionsMenuFixture,
                          public ::testing::WithParamInterface<FactorCase> {};

TEST_P (OversamplingEntry, SetsTheFactorAndTheHostHearsTheNewLatency)
{
    const auto& c = GetParam();
    // The processor is prepared at 48 kHz with 256-sample blocks, the same block size the
    // reference oversampler is initialised with.
    processor().prepareToPlay (48000.0, 256);
    openEditor();

    HostLatencyEar host;
    // The listener is attached only around the choice, so it hears only the notices that the
    // choice causes.
    processor().addListener (&host);

    choose (oversampling (c.label));
    processor().removeListener (&host);

    const int expected = oversamplerLatency (c.factor);
    // Every factor here must yield a latency above zero, or the return to "Off" below could not be
    // told apart.
    ASSERT_GT (expected, 0);
    EXPECT_EQ (processor().oversamplingFactor, c.factor);
    EXPECT_EQ (processor().getLatencySamples(), expected);
    ASSERT_FALSE (host.heard.isEmpty());
    EXPECT_EQ (host.heard.getLast(), expected);

    // Rebuilding the menu directly refreshes the ticks without opening it.
    panel().initMorePopupMenu();

    for (const auto* label : { "Off", "2x", "4x", "8x", "16x" })
        EXPECT_EQ (isTicked (oversampling (label)), juce::String (label) == c.label) << label;

    // Back off: no latency.
    processor().addListener (&host);
    choose (oversampling ("Off"));
    processor().removeListener (&host);
    EXPECT_EQ (processor().oversamplingFactor, 1);
    EXPECT_EQ (processor().getLatencySamples(), 0);
    EXPECT_EQ (host.heard.getLast(), 0);
}

const FactorCase factorCases[] = { { "2x", 2 }, { "4x", 4 }, { "8x", 8 }, { "16x", 16 } };

INSTANTIATE_TEST_SUITE_P (Factors, OversamplingEntry, ::testing::ValuesIn (factorCases),
                          [] (const auto& c) { return "Factor" + std::to_string (c.param.factor); });

//==============================================================================
struct SizeCase
{
    const char* name;
    const char* label;
    double startScale;
    int width, height;
    double scale;
};

void PrintTo (const SizeCase& c, std::ostream* os) { *os << c.name; }

class WindowSizeEntry : public OptionsMenuFixture,
                        public ::testing::WithParamInterface<SizeCase> {};

TEST_P (WindowSizeEntry, SizesTheEditorAndStoresTheScaleAtOnce)
{
    const auto& c = GetParam();
    // Each case starts at another scale than its target. The Standard case starts at 1.25, so a
    // working entry must change the scale.
    processor().interfaceScale = c.startScale;
    openEditor();
    waitForTheEditorsOwnSave();
    // The scale is read from the product's own file, not the maker-wide one.
    ASSERT_EQ (settingInFile (productFile(), SettingsKeys::interfaceScale).getDoubleValue(), c.startScale);

    choose (windowSize (c.label));

    // The editor's size is the 1000 × 330 panel scaled and cut to whole pixels. At 0.75, 330 ×
    // 0.75 = 247.5 gives 247, and at 1.25, 412.5 gives 412.
    EXPECT_EQ (editor().getWidth(), c.width);
    EXPECT_EQ (editor().getHeight(), c.height);
    EXPECT_EQ (processor().interfaceScale, c.scale);
    // The panel keeps its 1000 × 330 bounds and is sized only through its transform.
    EXPECT_EQ (panel().getTransform(), juce::AffineTransform::scale ((float) c.scale));
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 1000, 330));

    // Stored now, not only by the editor's own save 1.5 s later.
    ASSERT_TRUE (editor().isTimerRunning());
    EXPECT_EQ (settingInFile (productFile(), SettingsKeys::interfaceScale).getDoubleValue(), c.scale);

    panel().initMorePopupMenu();

    for (const auto* label : { texts::optionsInterfaceSmall, texts::optionsInterfaceNormal, texts::optionsInterfaceLarge })
        EXPECT_EQ (isTicked (windowSize (label)), juce::String (label) == c.label) << label;

    // A new instance in this data folder opens at the chosen size.
    ZarvexAudioProcessor next;
    EXPECT_EQ (next.interfaceScale, c.scale);
}

const SizeCase sizeCases[] = {
    { "Small", texts::optionsInterfaceSmall, 1.0, 750, 247, 0.75 },
    { "Standard", texts::optionsInterfaceNormal, 1.25, 1000, 330, 1.0 },
    { "Big", texts::optionsInterfaceLarge, 1.0, 1250, 412, 1.25 },
};

INSTANTIATE_TEST_SUITE_P (Sizes, WindowSizeEntry, ::testing::ValuesIn (sizeCases),
                          [] (const auto& c) { return std::string (c.param.name); });

struct ScaleTick
{
    const char* name;
    double scale;
    const char* ticked; // the size entry ticked, or null for none
};

void PrintTo (const ScaleTick& c, std::ostream* os) { *os << c.name; }

class WindowSizeTick : public ::testing::TestWithParam<ScaleTick> {};

TEST_P (WindowSizeTick, FollowsTheScaleRanges)
{
    const auto& c = GetParam();
    // This test builds its own panel fixture rather than using the options menu fixture, and it
    // sets the scale after the editor opens.
    PanelFixture fixture;
    fixture.openEditor();

    // A scale the editor was dragged to, or (outside its range) one a host forced.
    fixture.processor->interfaceScale = c.scale;
    fixture.panel().initMorePopupMenu();

    for (const auto* label : { texts::optionsInterfaceSmall, texts::optionsInterfaceNormal, texts::optionsInterfaceLarge })
    {
        const auto* item = findMenuItem (fixture.panel().optionsMenu, windowSize (label));
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->isTicked, c.ticked != nullptr && juce::String (label) == c.ticked) << label;
    }
}

// The cases pin the edges. 0.98 ticks Small but 0.99 ticks Standard, and 1.01 ticks Standard but
// 1.02 ticks Big. At 0.49 and at 2.01 no size is ticked.
const ScaleTick scaleTicks[] = {
    { "BelowHalf", 0.49, nullptr },
    { "Half", 0.5, texts::optionsInterfaceSmall },
    { "Scale0_98", 0.98, texts::optionsInterfaceSmall },
    { "Scale0_99", 0.99, texts::optionsInterfaceNormal },
    { "One", 1.0, texts::optionsInterfaceNormal },
    { "Scale1_01", 1.01, texts::optionsInterfaceNormal },
    { "Scale1_02", 1.02, texts::optionsInterfaceLarge },
    { "Double", 2.0, texts::optionsInterfaceLarge },
    { "AboveDouble", 2.01, nullptr },
};

INSTANTIATE_TEST_SUITE_P (Scales, WindowSizeTick, ::testing::ValuesIn (scaleTicks),
                          [] (const auto& c) { return std::string (c.param.name); });

//==============================================================================
TEST_F (OptionsMenu, CopyPutsTheSettingsWithoutPresetNameAndLocksOnTheClipboard)
{
    zarvex::test::ScopedClipboardTurn clipboardTurn;
    processor().inputParam->setValueNotifyingHost (0.3f);
    processor().setPresetName ("/presets/Warm.qxp");
    processor().setLockedParameters ({ "Mix", "Input" });
    openEditor();
    // With other text put on the clipboard first, a copy that wrote nothing fails the comparison
    // below.
    juce::SystemClipboard::copyTextToClipboard ("before");

    choose (copySettings);

    const auto text = juce::SystemClipboard::getTextFromClipboard();
    // The clipboard holds exactly the processor's settings XML text.
    EXPECT_EQ (text, processor().createSettingsXml()->toString());

    const auto copied = juce::XmlDocument::parse (text);
    ASSERT_NE (copied, nullptr);
    EXPECT_TRUE (copied->hasTagName ("Zarvex_SETTINGS"));
    // Neither the preset name nor the lock list set above appears in the copy.
    EXPECT_FALSE (copied->hasAttribute ("Preset"));
    EXPECT_FALSE (copied->hasAttribute ("ParameterLock"));
    EXPECT_NEAR (copied->getDoubleAttribute ("Input"), processor().inputParam->getValue(), 1e-6);
    EXPECT_EQ (copied->getNumAttributes(), ZarvexAudioProcessor::numParameters + 5);
}

TEST_F (OptionsMenu, PasteAppliesTheClipboardToEveryParameterLockedOnesIncluded)
{
    zarvex::test::ScopedClipboardTurn clipboardTurn;
    // "Mix" is locked, yet the paste below still sets it to 0.9, and the lock list stays "Mix".
    processor().setLockedParameters ({ "Mix" });
    openEditor();

    auto pasted = processor().createSettingsXml();
    pasted->setAttribute ("Input", 0.25);
    pasted->setAttribute ("Mix", 0.9);
    pasted->setAttribute ("DSPBypass", 1.0);
    pasted->setAttribute ("Oversample", 8);
    pasted->setAttribute ("Limiter", 0);
    pasted->setAttribute ("StereoLink", 0);

    // Put on the clipboard at the last moment: other programs on the display use it too.
    walkTo (pasteSettings);
    juce::SystemClipboard::copyTextToClipboard (pasted->toString());
    chooseHighlighted();
    // The entry's action is queued, so pending messages are run before the processor is checked.
    pumpPending();

    EXPECT_FLOAT_EQ (processor().inputParam->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (processor().mixParam->getValue(), 0.9f);
    EXPECT_EQ (processor().dspBypassParam->getValue(), 1.0f);
    EXPECT_EQ (processor().oversamplingFactor, 8);
    EXPECT_FALSE (processor().softClipEnabled.load());
    EXPECT_FALSE (processor().stereoLink.load());
    EXPECT_EQ (processor().getLockedParametersText(), "Mix");

    // The panel follows at its next refresh.
    EXPECT_TRUE (pumpUntil ([this] { return std::abs (panel().inputKnob.getValue() - 0.25) < 1e-6; }));
}

TEST_F (OptionsMenu, PasteOfTextThatIsNotOurSettingsChangesNothing)
{
    zarvex::test::ScopedClipboardTurn clipboardTurn;
    processor().inputParam->setValueNotifyingHost (0.3f);
    processor().setOversampling (4);
    openEditor();
    const auto before = processor().createSettingsXml()->toString();

    // Empty text, plain words, XML under another tag, and unterminated XML under the right tag all
    // leave the full settings XML unchanged.
    for (const char* text : { "", "hello", "<Other_SETTINGS Input=\"0.9\"/>", "<Zarvex_SETTINGS Input=\"0.9\"" })
    {
        walkTo (pasteSettings);
        juce::SystemClipboard::copyTextToClipboard (text);
        chooseHighlighted();
        pumpPending();
        EXPECT_EQ (processor().createSettingsXml()->toString(), before) << text;
    }
}

//==============================================================================
TEST_F (OptionsMenu, NewsSwitchWritesTheMakerWideFileAndItsTickFollowsTheFile)
{
    writeMakerWideSettings ("QX-Other=\"kept\"");
    openEditor();
    // Before any choice the setting is absent, which reads as "(none)", and the entry shows
    // ticked.
    ASSERT_EQ (settingInFile (makerWideFile(), SettingsKeys::notifications), "(none)");

    EXPECT_TRUE (isTickedAtOpening (notifications));
    choose (notifications);
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::notifications), "0");
    // Writing the switch keeps the file's other attributes.
    EXPECT_EQ (settingInFile (makerWideFile(), "QX-Other"), "kept");
    EXPECT_FALSE (isTickedAtOpening (notifications));

    choose (notifications);
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::notifications), "1");

    // Edited by hand (or by another product of the maker) while the editor is open.
    for (const auto& [stored, ticked] : { std::pair<const char*, bool> { "0", false }, { "yes", true }, { "false", false }, { "1", true } })
    {
        // "0" and "false" leave the entry unticked, and "yes" and "1" tick it.
        writeMakerWideSettings (juce::String ("QX-pn1=\"") + stored + "\"");
        EXPECT_EQ (isTickedAtOpening (notifications), ticked) << stored;
    }
}

// The written value is the opposite of the tick at opening, not of the file at the moment of
// choosing. The menu opens on "1", the file turns "0" meanwhile, and choosing still writes "0".
TEST_F (OptionsMenu, NewsSwitchWritesTheOppositeOfWhatItsOpeningShowed)
{
    writeMakerWideSettings ("QX-pn1=\"1\"");
    openEditor();

    walkTo (notifications);
    ASSERT_TRUE (isTicked (notifications));

    // Another instance switches the news off while this menu is open.
    writeMakerWideSettings ("QX-pn1=\"0\"");
    chooseHighlighted();
    pumpPending();
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::notifications), "0");
}

//==============================================================================
TEST_F (OptionsMenu, SwappedMouseButtonsReachEveryKnobAndLampAtOnce)
{
    openEditor();
    auto& p = panel();
    // Fixing the counts keeps the loops below checking a known set of controls.
    ASSERT_EQ (p.knobs.size(), 10);
    ASSERT_EQ (p.buttons.size(), 7);

    const auto expectSwapped = [&p] (bool swapped)
    {
        for (auto* knob : p.knobs)
            EXPECT_EQ (knob->swapMouseButtons, swapped) << knob->getTitle();

        // The top bypass button is the first of the list.
        for (auto* button : p.buttons)
            EXPECT_EQ (button->swapMouseButtons, swapped) << button->getTitle();

        // The other top-bar buttons keep theirs.
        for (auto* button : { &p.optionsButton, &p.notificationsButton, &p.savePresetButton, &p.randomizeButton })
            EXPECT_FALSE (button->swapMouseButtons) << button->getTitle();
    };

    choose (swapButtons);
    EXPECT_TRUE (processor().swapMouseButtons.load());
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::swapMouseButtons), "1");
    EXPECT_TRUE (isTickedAtOpening (swapButtons));
    expectSwapped (true);

    // A left press now does what a right press did: the lock menu, no switching.
    const float direct = processor().directParam->getValue();
    // With the buttons swapped, a left click on the lamp opens a menu and leaves the direct
    // parameter as it was.
    click (p.directLamp);
    EXPECT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
    EXPECT_EQ (processor().directParam->getValue(), direct);

    click (p.inputKnob);
    EXPECT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));

    choose (swapButtons);
    EXPECT_FALSE (processor().swapMouseButtons.load());
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::swapMouseButtons), "0");
    expectSwapped (false);

    // After swapping back, the same click opens no menu and changes the direct parameter.
    click (p.directLamp);
    pumpPending();
    EXPECT_EQ (findOpenMenu(), nullptr);
    EXPECT_NE (processor().directParam->getValue(), direct);
}

//==============================================================================
TEST_F (OptionsMenu, HelpOpensTheHelpPageThroughTheOpener)
{
    openEditor();
    choose (help);

    // The help entry starts one opener run whose only argument after element 0 is the help page.
    const auto runs = waitForCompleteRuns (opener, 1);
    ASSERT_EQ (runs.size(), 1);
    EXPECT_EQ (runs[0].size(), 2);
    EXPECT_EQ (runs[0][1], texts::helpPage);
}

TEST_F (OptionsMenu, AboutShowsTheAboutBox)
{
    openEditor();
    ASSERT_FALSE (panel().aboutBox.isVisible());
    choose (about);
    // The about box turns visible at once and then fades up to full alpha.
    EXPECT_TRUE (panel().aboutBox.isVisible());
    EXPECT_TRUE (pumpUntil ([this] { return panel().aboutBox.getAlpha() == 1.0f; }));
}

//==============================================================================
// Closing the editor around the menu.

TEST_F (OptionsMenu, ClosingTheEditorWithTheMenuOpenClosesTheMenu)
{
    openEditor();
    // The Big size entry is highlighted but not chosen when the editor closes. The menu must
    // close, and the scale stays 1.0.
    walkTo (windowSize (texts::optionsInterfaceLarge));
    ASSERT_NE (findOpenMenu(), nullptr);

    closeEditor();
    EXPECT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
    pumpPending();
    EXPECT_EQ (processor().interfaceScale, 1.0);

    // The next editor's menu works.
    openEditor();
    // The first choice on the new editor turns soft clip off from its starting state.
    choose (softClip);
    EXPECT_FALSE (processor().softClipEnabled.load());
}

struct LateChoice
{
    const char* name;
    juce::StringArray entry;
};

void PrintTo (const LateChoice& c, std::ostream* os) { *os << c.name; }

class EntryChosenAsTheEditorCloses : public OptionsMenuFixture,
                                     public ::testing::WithParamInterface<LateChoice> {};

TEST_P (EntryChosenAsTheEditorCloses, DoesNothingOnceThePanelIsGone)
{
    openEditor();
    waitForTheEditorsOwnSave();
    const auto stateBefore = processor().createSettingsXml()->toString();
    const auto filesBefore = settingsFiles (settingsFolder());
    // A snapshot of the process's threads lets the check below find any render thread started
    // afterwards.
    const auto threadsBefore = threadsOfThisProcess();

    // JUCE queues the action of a chosen entry; the host closes the window before it runs.
    walkTo (GetParam().entry);
    chooseHighlighted();
    closeEditor();
    // Pending messages run after the close, so the queued action fires with no panel. State,
    // scale, flags, files and threads must all stay as they were.
    pumpPending();

    EXPECT_EQ (processor().createSettingsXml()->toString(), stateBefore);
    EXPECT_EQ (processor().interfaceScale, 1.0);
    EXPECT_FALSE (processor().swapMouseButtons.load());
    EXPECT_FALSE (processor().acceleratedDrawing.load());
    EXPECT_EQ (settingsFiles (settingsFolder()), filesBefore);
    EXPECT_TRUE (renderThreadsStartedSince (threadsBefore).isEmpty());
}

// The cases cover a sound switch, a submenu choice, a resize, a paste, the two file-writing
// switches, the drawing switch and the about box.
INSTANTIATE_TEST_SUITE_P (Entries, EntryChosenAsTheEditorCloses,
                          ::testing::Values (LateChoice { "SoftClip", softClip },
                                             LateChoice { "Oversampling", oversampling ("4x") },
                                             LateChoice { "WindowSize", windowSize (texts::optionsInterfaceLarge) },
                                             LateChoice { "Paste", pasteSettings },
                                             LateChoice { "News", notifications },
                                             LateChoice { "SwapMouseButtons", swapButtons },
                                             LateChoice { "AcceleratedDrawing", acceleratedDrawing },
                                             LateChoice { "About", about }),
                          [] (const auto& c) { return std::string (c.param.name); });
} // namespace
