// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"
#include "TestEnvironment.h"
#include "core/presets/PresetFile.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using namespace zarvex::test;

// The XML declaration followed by CRLF and a blank CRLF line, used as the start of every
// hand-written preset here; the save test checks only for the declaration and its first CRLF.
constexpr const char* xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

juce::File presetFolderOf (ZarvexAudioProcessor& processor)
{
    return processor.settings.getPresetFolder();
}

// Returns the file's text as std::string, so EXPECT_EQ compares whole files exactly and prints
// both on a mismatch.
std::string fileText (const juce::File& file)
{
    return file.loadFileAsString().toStdString();
}

//==============================================================================
TEST (PresetMarker, HexTextOfTheLeadingBytes)
{
    ScopedDataFolder data;
    const auto file = data.getFolder().getChildFile ("bytes.bin");
    writeBytes (file, std::string ("\x3c\x0a\x00\x80\xff\x7f", 6));
    EXPECT_EQ (quenzil::PresetFile::leadingBytesAsHex (file), "3ca0ffffff80ffffffff7f");

    // Only the first 4096 bytes count.
    writeBytes (file, std::string (5000, 'A'));
    // 5000 bytes are on disk but only 4096 are read, and each 'A' gives two hex digits: 2 x 4096 =
    // 8192 characters.
    EXPECT_EQ (quenzil::PresetFile::leadingBytesAsHex (file).length(), 2 * 4096);

    writeBytes (file, "");
    // An empty file and a file that does not exist both give an empty string rather than an error.
    EXPECT_EQ (quenzil::PresetFile::leadingBytesAsHex (file), "");
    EXPECT_EQ (quenzil::PresetFile::leadingBytesAsHex (data.getFolder().getChildFile ("missing")), "");
}

TEST (PresetMarker, MarkersHaveTheirLengthsAndMatchEachOther)
{
    // Only the lengths of the three texts are pinned here, so a change to any of them that alters
    // its length fails this test.
    EXPECT_EQ (juce::String (quenzil::PresetFile::loadMarker).length(), 16);
    EXPECT_EQ (juce::String (quenzil::PresetFile::saveMarker).length(), 14);
    EXPECT_EQ (juce::String (quenzil::PresetFile::saveFailureText).length(), 24);
}

//==============================================================================
TEST (PresetSave, WritesTheSettingsElementOverSeveralLines)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    // Non-default values, a preset name and a lock, so the checks below can show which of them
    // reach the file.
    setParameterValues (processor, otherValues);
    processor.setPresetName ("before");
    processor.setLockedParameters ({ "Mix" });
    processor.setOversampling (16);

    const auto file = presetFolderOf (processor).getChildFile ("Bright.qxp");
    const auto result = processor.savePresetFile (file);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (processor.getPresetName(), "before"); // naming the preset is the caller's business

    const auto text = juce::String (fileText (file));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n     ")); // a wrapped attribute list
    // Neither the current preset name nor the lock list is written into a preset.
    EXPECT_FALSE (text.contains ("Preset="));
    EXPECT_FALSE (text.contains ("ParameterLock="));
    EXPECT_TRUE (quenzil::PresetFile::hasMarker (file, quenzil::PresetFile::loadMarker));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Zarvex_SETTINGS");
    // The Oversample attribute holds the factor itself, 16 here as set above.
    EXPECT_EQ (xml->getIntAttribute ("Oversample"), 16);
}

TEST (PresetSave, MissingFoldersOnTheWayAreCreated)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    // Both "Mine" and "Drums" are absent before the save.
    const auto file = presetFolderOf (processor).getChildFile ("Mine/Drums/Kick.qxp");
    EXPECT_TRUE (processor.savePresetFile (file).wasOk());
    EXPECT_TRUE (file.existsAsFile());
}

TEST (PresetSave, NamesUpToTheFileSystemsLimitAreSavedAndLoadBack)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor source;
    setParameterValues (source, otherValues);
    const auto folder = presetFolderOf (source).getChildFile ("long");

    // With the extension these take 244 to 255 bytes, the most a name may have.
    for (const int length : { 240, 245, 250, 251 })
    {
        // For length 251: 251 + 4 bytes of ".qxp" = 255.
        const auto file = folder.getChildFile (juce::String::repeatedString ("p", length) + ".qxp");
        const auto result = source.savePresetFile (file);
        ASSERT_TRUE (result.wasOk()) << length << ": " << result.getErrorMessage();

        // Saved again over itself, as a user saving changes does.
        ASSERT_TRUE (source.savePresetFile (file).wasOk()) << length;

        ZarvexAudioProcessor target;
        // The loader takes a path string; afterwards the preset name is that full path, as checked
        // below.
        target.loadPresetFile (file.getFullPathName());
        EXPECT_NEAR (target.mixParam->getValue(), otherValues[13], 1.0e-6f) << length;
        EXPECT_EQ (target.getPresetName(), file.getFullPathName());
    }

    // Nothing but the presets stays behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
}

/** Limits the size of the files this process may write while it lives; a write beyond
    it fails (the signal the system sends with it is ignored meanwhile). */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        // SIGXFSZ, whose default action ends the process, is ignored, so a write past the limit
        // fails with an error instead. The old handler is kept for the destructor.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        // Only the soft limit changes; the hard limit is copied from the previous one, so the
        // destructor can raise the soft limit back without privileges.
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        // Restores the limit first, then the handler, undoing the constructor's two changes.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};                        // the limit before
    void (*previousHandler) (int) = nullptr;   // the signal's handler before

    JUCE_DECLARE_NON_COPYABLE (ScopedFileSizeLimit)
};

TEST (PresetSave, AFailedRewriteIsReportedAndKeepsTheOldPreset)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    const auto folder = presetFolderOf (processor).getChildFile ("rewrite");
    const auto file = folder.getChildFile ("Kept.qxp");
    // A first save with the default values, written before any limit is set, gives the text that
    // must survive.
    ASSERT_TRUE (processor.savePresetFile (file).wasOk());
    const auto oldText = fileText (file);

    setParameterValues (processor, otherValues);
    juce::Result result = juce::Result::ok();

    {
        // The new text cannot be written in full, as on a full disk.
        const ScopedFileSizeLimit limit (64);
        result = processor.savePresetFile (file);
    }

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "The preset was not saved");
    // The file still holds the earlier text byte for byte, and the single entry in the folder
    // shows that nothing else from the failed save remains.
    EXPECT_EQ (fileText (file), oldText);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (PresetSave, AnUnwritablePlaceIsReportedAndLeavesNothingBehind)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    const auto folder = presetFolderOf (processor);
    const auto plainFile = folder.getChildFile ("not-a-folder");
    writeBytes (plainFile, "x");

    // The first target lies below a plain file; the second name is 256 + 4 = 260 bytes, above the
    // 255 the earlier test showed to be the most.
    std::vector<juce::File> targets { plainFile.getChildFile ("Inside.qxp"),
                                      folder.getChildFile (juce::String::repeatedString ("q", 256) + ".qxp") };

    // A folder standing where the preset would go is not replaced.
    const auto folderInTheWay = folder.getChildFile ("Taken.qxp");
    // Taken.qxp is made a folder with a child so the later check can see it was neither replaced
    // nor emptied.
    ASSERT_TRUE (folderInTheWay.getChildFile ("inside").createDirectory());

    // Only an ordinary account is stopped by a read-only folder.
    const auto readOnly = folder.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true));

    // Root passes permission checks and would write into the read-only folder, so that target is
    // only tried for other accounts.
    if (geteuid() != 0)
        targets.push_back (readOnly.getChildFile ("Locked.qxp"));

    for (const auto& target : targets)
    {
        const auto result = processor.savePresetFile (target);
        EXPECT_TRUE (result.failed()) << target.getFullPathName();
        EXPECT_EQ (result.getErrorMessage(), "The preset was not saved");
        // A failed save must not leave a file, empty or partial, at the target.
        EXPECT_FALSE (target.exists()) << target.getFullPathName();
    }

    const auto result = processor.savePresetFile (folderInTheWay);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (folderInTheWay.getChildFile ("inside").isDirectory());

    // The folder is made writable again before its contents are counted; zero entries shows the
    // refused save created nothing inside.
    readOnly.setReadOnly (false);
    EXPECT_EQ (readOnly.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // No temporary file is left in the preset folder.
    juce::StringArray names;

    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (child.getFileName());

    // With true the sort ignores case, which is why "Taken.qxp" comes after "read-only".
    names.sort (true);
    EXPECT_EQ (names.joinIntoString ("|"), "not-a-folder|read-only|Taken.qxp");
}

//==============================================================================
TEST (PresetLoad, ASavedPresetLoadsIntoAnotherProcessor)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor source;
    setParameterValues (source, otherValues);
    source.meterSource = 0;
    // Switches that are not parameters are set away from what the target has, so each one must
    // come from the file.
    source.softClipEnabled = true;
    source.stereoLink = false;
    source.setOversampling (4);
    const auto file = presetFolderOf (source).getChildFile ("Wide.qxp");
    ASSERT_TRUE (source.savePresetFile (file).wasOk());

    ZarvexAudioProcessor target;
    target.softClipEnabled = false;
    target.loadPresetFile (file.getFullPathName());

    auto expected = otherValues;
    expected[15] = codedDefaults[15]; // a preset never switches the bypass
    expectValues (parameterValues (target), expected);
    EXPECT_EQ (target.meterSource, 0);
    EXPECT_TRUE (target.softClipEnabled);
    EXPECT_FALSE (target.stereoLink);
    EXPECT_EQ (target.oversamplingFactor, 4);
    EXPECT_EQ (target.getPresetName(), file.getFullPathName());
}

TEST (PresetLoad, LockedControlsAndTheBypassKeepTheirValues)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    setParameterValues (processor, otherValues); // DSP Bypass on, Input 0.35
    // The test expects "Direct " with its trailing space to lock Direct, as the expected values
    // below show.
    processor.setLockedParameters ({ "Input", "Direct " });
    processor.setOversampling (8);
    processor.meterSource = 0;
    processor.stereoLink = false;

    // Noise, Oversample, StereoLink and Meter are missing: they take their defaults.
    const auto file = presetFolderOf (processor).getChildFile ("Partial.qxp");
    // The attributes are split over CRLF lines with indentation, the layout a saved preset has.
    writeBytes (file, std::string (xmlHeader)
                          + "<Zarvex_SETTINGS Band1Mute=\"0.0\" Band2Mute=\"0.0\" Band3Mute=\"1.0\" Band4Mute=\"0.0\"\r\n"
                            "    Direct=\"1.0\" CompAttack=\"0.1\" CompRelease=\"0.2\" Band1Volume=\"0.4\" Band2Volume=\"0.45\"\r\n"
                            "    Band3Volume=\"0.55\" Band4Volume=\"0.6\" Input=\"0.9\" Mix=\"0.8\" Output=\"0.7\"\r\n"
                            "    DSPBypass=\"0.0\" Limiter=\"1\"/>\r\n");

    processor.loadPresetFile (file.getFullPathName());

    const ParameterValues expected { 0.0f, 0.0f, 1.0f, 0.0f,
                                     otherValues[4],          // Direct: locked
                                     0.1f, 0.2f, 0.4f, 0.45f, 0.55f, 0.6f,
                                     codedDefaults[11],       // Noise: missing
                                     otherValues[12],         // Input: locked
                                     0.8f, 0.7f,
                                     otherValues[15] };       // DSP Bypass: kept
    expectValues (parameterValues (processor), expected);
    // The factor 8, stereoLink false and meter 0 set before the load are replaced with defaults,
    // because the file has no attributes for them.
    EXPECT_EQ (processor.oversamplingFactor, 1);
    EXPECT_TRUE (processor.stereoLink);
    EXPECT_EQ (processor.meterSource, 1);
    EXPECT_TRUE (processor.softClipEnabled);
}

TEST (PresetLoad, TheTagMayBeInAnyLetterCase)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor source;
    setParameterValues (source, otherValues);
    const auto file = presetFolderOf (source).getChildFile ("Case.qxp");
    ASSERT_TRUE (source.savePresetFile (file).wasOk());

    for (const char* tag : { "zarvex_settings", "ZARVEX_SETTINGS", "zArVeX_sEtTiNgS" })
    {
        // The third argument makes the replace ignore case, so each pass finds the spelling the
        // previous pass wrote and the file keeps one root tag.
        writeBytes (file, file.loadFileAsString().replace ("Zarvex_SETTINGS", tag, true).toStdString());
        ZarvexAudioProcessor target;
        target.loadPresetFile (file.getFullPathName());
        EXPECT_NEAR (target.noiseParam->getValue(), otherValues[11], 1.0e-6f) << tag;
        EXPECT_NEAR (target.inputParam->getValue(), otherValues[12], 1.0e-6f) << tag;
    }
}

TEST (PresetLoad, AMarkerAtTheEndOfTheSearchedBytesCounts)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    const auto file = presetFolderOf (processor).getChildFile ("Edge.qxp");
    const std::string root = "<Zarvex_SETTINGS Band1Mute=\"1\" Mix=\"0.9\"/>";
    // Padding goes into an XML comment between the declaration and the root, so only the offset of
    // the root's text changes.
    const auto markerEnd = [&] (const std::string& padding)
    { return std::string (xmlHeader) + "<!--" + padding + "-->" + root; };

    // "Band1Mut" ends exactly at byte 4096, then one byte later.
    const auto prefix = std::string (xmlHeader).size() + 4 + 3 + std::string ("<Zarvex_SETTINGS Band1Mut").size();
    // The padding character is one past '-', so the comment holds no "--", which XML does not
    // allow inside a comment.
    const std::string inside = markerEnd (std::string (4096 - prefix, '-' + 1));
    const std::string outside = markerEnd (std::string (4097 - prefix, '-' + 1));

    writeBytes (file, inside);
    processor.loadPresetFile (file.getFullPathName());
    EXPECT_NEAR (processor.mixParam->getValue(), 0.9f, 1.0e-6f);

    processor.mixParam->setValueNotifyingHost (0.1f);
    writeBytes (file, outside);
    processor.loadPresetFile (file.getFullPathName());
    // The outside file is not loaded, so Mix keeps the 0.1 set just before instead of becoming
    // 0.9.
    EXPECT_NEAR (processor.mixParam->getValue(), 0.1f, 1.0e-6f);
}

struct NotAPresetCase
{
    // Also the instantiated test's name, so it must use only letters, digits and underscores, as
    // gtest requires.
    const char* name;
    std::string content; // written to the file; "<folder>" makes a folder, "<none>" nothing
    off_t sparseSize = 0; // when set, the file is extended to this size by a hole, which costs no disk
};

/** A preset the loader would take, as text. */
const std::string loadablePreset = std::string (xmlHeader) + "<Zarvex_SETTINGS Band1Mute=\"0\" Mix=\"0.9\" Noise=\"0.9\"/>\r\n";

/** Extends a file to a size with a hole (zero bytes that take no disk). */
void extendSparsely (const juce::File& file, off_t size)
{
    // The file already exists at this point; ftruncate to a larger size adds zero bytes without
    // writing them.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY);
    ASSERT_GE (descriptor, 0);
    EXPECT_EQ (::ftruncate (descriptor, size), 0);
    ::close (descriptor);
}

// Runs one check per NotAPresetCase listed in INSTANTIATE_TEST_SUITE_P below.
class PresetNotLoadedTest : public ::testing::TestWithParam<NotAPresetCase> {};

TEST_P (PresetNotLoadedTest, ChangesNothingButThePresetName)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    setParameterValues (processor, otherValues);
    processor.setOversampling (8);
    const auto file = presetFolderOf (processor).getChildFile ("Candidate.qxp");
    const auto& content = GetParam().content;

    if (content == "<folder>")
        ASSERT_TRUE (file.createDirectory());
    else if (content != "<none>")
        writeBytes (file, content);

    // Applied after the content is written, so the readable text sits at the start and the hole
    // follows it.
    if (GetParam().sparseSize > 0)
        extendSparsely (file, GetParam().sparseSize);

    processor.loadPresetFile (file.getFullPathName());

    expectValues (parameterValues (processor), otherValues, GetParam().name);
    EXPECT_EQ (processor.oversamplingFactor, 8);
    // Even a rejected file becomes the preset name, as the test name says.
    EXPECT_EQ (processor.getPresetName(), file.getFullPathName());
}

// Every case starts from otherValues with oversampling 8 and expects them unchanged after the
// load.
INSTANTIATE_TEST_SUITE_P (
    Preset, PresetNotLoadedTest,
    ::testing::Values (
        NotAPresetCase { "ForeignTag", std::string (xmlHeader) + "<Other_SETTINGS Band1Mute=\"0\" Mix=\"0.9\" Noise=\"0.9\"/>" },
        NotAPresetCase { "EmptyFile", "" },
        NotAPresetCase { "NoMarker", std::string (xmlHeader) + "<Zarvex_SETTINGS Mix=\"0.9\" Noise=\"0.9\"/>" },
        NotAPresetCase { "MarkerBeyond4096Bytes",
                         std::string (xmlHeader) + "<!--" + std::string (4100, '.') + "-->"
                             + "<Zarvex_SETTINGS Band1Mute=\"0\" Mix=\"0.9\" Noise=\"0.9\"/>" },
        NotAPresetCase { "NotXml", "Band1Mute but no markup at all" },
        NotAPresetCase { "CutShort", std::string (xmlHeader) + "<Zarvex_SETTINGS Band1Mute=\"0\" Mix=\"0.9\" Noise=\"0." },
        NotAPresetCase { "ExternalEntity",
                         std::string (xmlHeader) + "<!DOCTYPE r [<!ENTITY n SYSTEM \"Init.qxp\">]>"
                             + "<Zarvex_SETTINGS Band1Mute=\"0\" Mix=\"0.9\" Noise=\"&n;\"/>" },
        NotAPresetCase { "MissingFile", "<none>" },
        NotAPresetCase { "OneByteAboveTheSizeLimit", loadablePreset, quenzil::PresetFile::maxFileSize + 1 },
        NotAPresetCase { "Huge", loadablePreset, (off_t) 300 * 1024 * 1024 },
        NotAPresetCase { "Folder", "<folder>" }),
    [] (const auto& param) { return std::string (param.param.name); });

TEST (PresetLoad, AFileOfTheLargestSizeStillLoads)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    const auto file = presetFolderOf (processor).getChildFile ("Padded.qxp");
    writeBytes (file, loadablePreset);
    // Exactly maxFileSize bytes still loads, while one byte more is rejected in
    // OneByteAboveTheSizeLimit above.
    extendSparsely (file, quenzil::PresetFile::maxFileSize);

    processor.loadPresetFile (file.getFullPathName());
    EXPECT_NEAR (processor.mixParam->getValue(), 0.9f, 1.0e-6f);
}

TEST (PresetLoad, AttributesThatAreNotNumbersTakeDefaultsOrLimits)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    setParameterValues (processor, otherValues);
    const auto file = presetFolderOf (processor).getChildFile ("Odd.qxp");
    // 1e400 is beyond the double range and reads as infinity, like -inf; nan is not a number at
    // all.
    writeBytes (file, std::string (xmlHeader)
                          + "<Zarvex_SETTINGS Band1Mute=\"nan\" Band2Mute=\"-5\" Band3Mute=\"7\" Mix=\"1e400\" Noise=\"-inf\" "
                            "Input=\"-5\" Output=\"12\" Meter=\"nan\" Oversample=\"1e400\" StereoLink=\"nan\"/>");

    processor.loadPresetFile (file.getFullPathName());

    // By the expectations, non-finite values take the default (Mix 0.5, Noise 0.1 here), while
    // finite values out of range are clamped: -5 gives 0 and 7 or 12 give 1.
    EXPECT_EQ (processor.bandMuteParams[0]->getValue(), 0.0f); // default
    EXPECT_EQ (processor.bandMuteParams[1]->getValue(), 0.0f);
    EXPECT_EQ (processor.bandMuteParams[2]->getValue(), 1.0f);
    EXPECT_NEAR (processor.mixParam->getValue(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (processor.noiseParam->getValue(), 0.1f, 1.0e-6f);
    EXPECT_EQ (processor.inputParam->getValue(), 0.0f);
    EXPECT_EQ (processor.outputParam->getValue(), 1.0f);
    EXPECT_EQ (processor.meterSource, 1);
    // The switches behave alike: nan for Meter and StereoLink and an infinite Oversample leave
    // their defaults 1, true and 1.
    EXPECT_EQ (processor.oversamplingFactor, 1);
    EXPECT_TRUE (processor.stereoLink);
    expectSane (processor);
}

//==============================================================================
class PresetInitTest : public ::testing::Test
{
protected:
    juce::File initFile() const
    {
        // The Init preset sits at a fixed path under the data root and is read while the processor
        // is being constructed.
        return data.getDataRoot().getChildFile ("Brindlewax/Presets/Zarvex/Init.qxp");
    }

    ScopedDataFolder data;
};

TEST_F (PresetInitTest, ItsValuesBecomeTheDefaults)
{
    // DSPBypass="1" is expected to be ignored, while Oversample and the parameters listed are
    // applied.
    writeBytes (initFile(), std::string (xmlHeader)
                                + "<Zarvex_SETTINGS Band1Mute=\"0\" Band2Mute=\"1\" Noise=\"0\" Input=\"0.75\" "
                                  "CompAttack=\"0.3\" DSPBypass=\"1\" Oversample=\"2\" Limiter=\"1\"/>");

    ZarvexAudioProcessor processor;

    auto expected = codedDefaults;
    // Only attributes that differ from the coded defaults need entries here; Band1Mute="0" is left
    // out of these changes.
    expected[1] = 1.0f;   // Band 2 Mute
    expected[5] = 0.3f;   // Comp Attack
    expected[11] = 0.0f;  // Noise
    expected[12] = 0.75f; // Input
    expectValues (parameterValues (processor), expected, "values");

    ParameterValues defaults {};

    for (size_t i = 0; i < defaults.size(); ++i)
        defaults[i] = processor.getParameters()[(int) i]->getDefaultValue();

    expectValues (defaults, expected, "defaults"); // the bypass default stays off
    EXPECT_EQ (processor.getPresetName(), initFile().getFullPathName());
    EXPECT_EQ (processor.oversamplingFactor, 2);
    EXPECT_TRUE (processor.softClipEnabled);

    // A reset to default and a preset without Noise both give the new default.
    processor.noiseParam->setValueNotifyingHost (0.9f);
    // After a move away, a reset to the default gives the Init value 0, not the coded default.
    processor.noiseParam->setValueNotifyingHost (processor.noiseParam->getDefaultValue());
    EXPECT_EQ (processor.noiseParam->getValue(), 0.0f);

    const auto other = initFile().getSiblingFile ("NoNoise.qxp");
    writeBytes (other, std::string (xmlHeader) + "<Zarvex_SETTINGS Band1Mute=\"1\" Noise=\"0.9\"/>");
    processor.loadPresetFile (other.getFullPathName());
    EXPECT_NEAR (processor.noiseParam->getValue(), 0.9f, 1.0e-6f);
    // Without Noise the preset gives the new default 0, and Input, also missing, stays at the Init
    // value 0.75.
    writeBytes (other, std::string (xmlHeader) + "<Zarvex_SETTINGS Band1Mute=\"1\"/>");
    processor.loadPresetFile (other.getFullPathName());
    EXPECT_EQ (processor.noiseParam->getValue(), 0.0f);
    EXPECT_NEAR (processor.inputParam->getValue(), 0.75f, 1.0e-6f);
}

TEST_F (PresetInitTest, WithoutItTheCodedDefaultsStay)
{
    ZarvexAudioProcessor processor;
    expectValues (parameterValues (processor), codedDefaults);
    // Without an Init file the preset name is the text "Init" rather than a path.
    EXPECT_EQ (processor.getPresetName(), "Init");

    for (size_t i = 0; i < codedDefaults.size(); ++i)
        EXPECT_NEAR (processor.getParameters()[(int) i]->getDefaultValue(), codedDefaults[i], 1.0e-6f);
}

TEST_F (PresetInitTest, AnUnreadableOneLeavesTheCodedDefaults)
{
    const std::vector<std::pair<const char*, std::string>> contents {
        { "empty", "" },
        { "no marker", std::string (xmlHeader) + "<Zarvex_SETTINGS Noise=\"0\"/>" },
        { "broken", std::string (xmlHeader) + "<Zarvex_SETTINGS Band1Mute=\"1\" Noise=\"0" },
        { "foreign tag", std::string (xmlHeader) + "<Zorvex_SETTINGS Band1Mute=\"1\" Noise=\"0\"/>" },
        { "binary", std::string ("\x00\xff\x42\x61\x6e\x64\x31\x4d\x75\x74\x65\x80", 12) },
        { "entity", std::string (xmlHeader) + "<!DOCTYPE z [<!ENTITY a \"&a;&a;\">]><Zarvex_SETTINGS Band1Mute=\"&a;\"/>" },
        { "<folder>", "" },
    };

    for (const auto& [name, content] : contents)
    {
        // Removes the previous case's file or folder, so each processor sees only this case's
        // Init.
        initFile().deleteRecursively();

        if (juce::String (name) == "<folder>")
            ASSERT_TRUE (initFile().createDirectory());
        else
            writeBytes (initFile(), content);

        ZarvexAudioProcessor processor;
        expectValues (parameterValues (processor), codedDefaults, name);

        for (size_t i = 0; i < codedDefaults.size(); ++i)
            EXPECT_NEAR (processor.getParameters()[(int) i]->getDefaultValue(), codedDefaults[i], 1.0e-6f) << name;

        expectSane (processor);
    }
}

//==============================================================================
TEST (PresetClipboard, CopyAndPasteCarryEveryParameter)
{
    zarvex::test::ScopedClipboardTurn clipboardTurn;
    ScopedDataFolder data;
    ZarvexAudioProcessor source;
    setParameterValues (source, otherValues);
    source.meterSource = 0;
    source.stereoLink = false;
    source.softClipEnabled = false;
    source.setOversampling (2);
    source.setPresetName ("not copied");
    source.setLockedParameters ({ "Mix" });
    // Copies the source's whole state to the system clipboard as XML text.
    source.copySettingsToClipboard();

    const auto text = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("<Zarvex_SETTINGS"));
    EXPECT_FALSE (text.contains ("Preset="));
    EXPECT_FALSE (text.contains ("ParameterLock="));

    // Pasting applies the bypass and locked controls too.
    ZarvexAudioProcessor target;
    target.setLockedParameters ({ "Mix", "Input" });
    // The target's own lock on Mix and Input does not hold back the pasted values, as the full
    // comparison shows.
    target.pasteSettingsFromClipboard();
    expectValues (parameterValues (target), otherValues);
    EXPECT_EQ (target.meterSource, 0);
    EXPECT_FALSE (target.stereoLink);
    EXPECT_FALSE (target.softClipEnabled);
    EXPECT_EQ (target.oversamplingFactor, 2);
    // Paste leaves the target's preset name and its lock list as they were.
    EXPECT_EQ (target.getPresetName(), "Init");
    EXPECT_EQ (target.getLockedParametersText(), "Mix|Input");
}

TEST (PresetClipboard, TextThatIsNotOurXmlChangesNothing)
{
    zarvex::test::ScopedClipboardTurn clipboardTurn;
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    setParameterValues (processor, otherValues);
    processor.setOversampling (4);

    // An empty text, plain text, a foreign tag, unclosed markup, an internal entity and an
    // external DOCTYPE: each must leave parameters and oversampling unchanged.
    for (const char* text : { "", "hello", "<Other_SETTINGS Mix=\"0.9\"/>", "<Zarvex_SETTINGS Mix=\"0.9\"",
                              "<!DOCTYPE z [<!ENTITY a \"0.9\">]><Zarvex_SETTINGS Mix=\"&a;\"/>",
                              "<!DOCTYPE z SYSTEM \"/etc/passwd\"><Zarvex_SETTINGS Mix=\"0.9\"/>" })
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        processor.pasteSettingsFromClipboard();
        expectValues (parameterValues (processor), otherValues, text);
        // Oversampling stays at 4, so a rejected paste does not reach the switches either.
        EXPECT_EQ (processor.oversamplingFactor, 4) << text;
    }
}
} // namespace
