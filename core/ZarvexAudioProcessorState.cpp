// SPDX-License-Identifier: GPL-3.0-or-later
// The settings element (every parameter and the four processing options) and where
// it travels: host state, preset files, the clipboard and the "Init" preset.
#include "ZarvexAudioProcessor.h"
#include "HostStateReader.h"

#include "core/presets/PresetFile.h"
#include "core/settings/NumberText.h"
#include "core/settings/SafeXml.h"
#include "core/settings/SettingsKeys.h"

#include <cmath>
#include <optional>

namespace
{
constexpr const char* versionText = "1.3.1";
constexpr const char* bypassKey = "DSPBypass";

/** The number in an attribute, or nothing when the attribute is missing or holds a
    number that is not finite ("nan", "inf", "1e400", "5e4294967297"): such values count
    as missing, so they can never reach a parameter, the engine or the next saved state.
    Text that is no number at all reads as 0. */
std::optional<double> readFiniteNumber (const juce::XmlElement& xml, const juce::String& key)
{
    if (! xml.hasAttribute (key))
        return std::nullopt;

    const double value = quenzil::NumberText::readDouble (xml.getStringAttribute (key));

    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

int readInt (const juce::XmlElement& xml, const juce::String& key, int fallback)
{
    return readFiniteNumber (xml, key).has_value() ? quenzil::NumberText::readInt (xml.getStringAttribute (key)) : fallback;
}

bool readBool (const juce::XmlElement& xml, const juce::String& key, bool fallback)
{
    return readFiniteNumber (xml, key).has_value() ? xml.getBoolAttribute (key) : fallback;
}

/** A normalised parameter value: missing or not finite gives the fallback, anything
    else is limited to 0..1 before the host hears of it. */
float readNormalised (const juce::XmlElement& xml, const juce::String& key, float fallback)
{
    const auto value = readFiniteNumber (xml, key);
    return value.has_value() ? (float) juce::jlimit (0.0, 1.0, *value) : fallback;
}

int validOversamplingFactor (int factor)
{
    return (factor == 2 || factor == 4 || factor == 8 || factor == 16) ? factor : 1;
}

juce::String keyOf (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (50).removeCharacters (" ");
}

/** Unwraps JUCE's binary XML state block (magic number, text length, text, zero). A
    block shorter than the text it announces was cut short somewhere and is not used
    at all, rather than half of it. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magicXmlNumber)
        return {};

    const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0 || length > (juce::int64) sizeInBytes - 8)
        return {};

    const auto* text = bytes + 8;

    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return {};

    return quenzil::SafeXml::parseText (juce::String::fromUTF8 (text, (int) length));
}
} // namespace

std::unique_ptr<juce::XmlElement> zarvex::readHostStateXml (const void* data, int sizeInBytes)
{
    return readStateXml (data, sizeInBytes);
}

juce::String ZarvexAudioProcessor::getSettingsTag() const
{
    return getName().removeCharacters (" ") + "_SETTINGS";
}

std::unique_ptr<juce::XmlElement> ZarvexAudioProcessor::createSettingsXml() const
{
    const auto& parameters = getParameters();
    auto xml = std::make_unique<juce::XmlElement> (getSettingsTag());

    // No callback lock: a host saving state during playback must never cost a block
    // (the CLAP client plays silence when it finds the lock taken). The parameters and
    // options are atomic words; the oversampling factor is read under the
    // reconfiguration lock, which the audio thread never takes.
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            xml->setAttribute (juce::Identifier (keyOf (*parameter)), (double) parameter->getValue());

    int oversampling = 1;

    {
        const juce::ScopedLock reconfiguring (getReconfigurationLock());
        oversampling = oversamplingFactor;
    }

    xml->setAttribute ("Version", versionText);
    xml->setAttribute ("Meter", meterSource.load());
    xml->setAttribute ("Oversample", oversampling);
    xml->setAttribute ("Limiter", softClipEnabled.load() ? 1 : 0);
    xml->setAttribute ("StereoLink", stereoLink.load() ? 1 : 0);
    return xml;
}

bool ZarvexAudioProcessor::loadSettingsXml (const juce::XmlElement* xml, bool isPreset)
{
    return applySettingsXml (xml, isPreset, ValueDelivery::asEdits);
}

bool ZarvexAudioProcessor::applySettingsXml (const juce::XmlElement* xml, bool isPreset, ValueDelivery delivery)
{
    bool applied = false;

    {
        // Processing stays suspended for the whole load, but no lock is held while the
        // host hears of the values: a host that locks inside its automation callback
        // could otherwise deadlock, and its audio thread would wait for all of it.
        const ScopedSuspension suspension (*this);

        if (xml != nullptr && xml->hasTagName (getSettingsTag()))
        {
            const auto locked = getLockedParameters();

            // The meter source is a switch: any value but 0 means the output.
            const int newMeterSource = readInt (*xml, "Meter", 1) == 0 ? 0 : 1;
            const bool newSoftClip = readBool (*xml, "Limiter", false);
            const bool newStereoLink = readBool (*xml, "StereoLink", true);

            {
                // Plain writes only.
                const juce::ScopedLock lock (getCallbackLock());
                meterSource = newMeterSource;
                softClipEnabled = newSoftClip;
                stereoLink = newStereoLink;
            }

            for (auto* parameter : getParameters())
            {
                if (parameter == nullptr)
                    continue;

                const auto key = keyOf (*parameter);

                // A preset leaves the bypass and the locked controls as they are.
                if (isPreset && (key == bypassKey || locked.contains (parameter->getName (50))))
                    continue;

                const float value = readNormalised (*xml, key, parameter->getDefaultValue());

                if (delivery == ValueDelivery::asHostRestore)
                {
                    parameter->setValue (value);
                }
                else
                {
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (value);
                    parameter->endChangeGesture();
                }
            }

            setOversampling (validOversamplingFactor (readInt (*xml, "Oversample", 1)));
            applied = true;
        }
    }

    // The host asked for these values; it only needs to know once that they changed.
    if (applied && delivery == ValueDelivery::asHostRestore)
        updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));

    return true;
}

void ZarvexAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto xml = createSettingsXml();
    xml->setAttribute ("Preset", getPresetName());
    xml->setAttribute ("ParameterLock", getLockedParametersText());
    copyXmlToBinary (*xml, destination);
}

void ZarvexAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr)
        return;

    // The name and the locks are taken whatever the element's tag.
    setPresetName (xml->getStringAttribute ("Preset"));

    juce::StringArray locked;
    locked.addTokens (xml->getStringAttribute ("ParameterLock"), "|", "");
    setLockedParameters (locked);

    applySettingsXml (xml.get(), false, ValueDelivery::asHostRestore);
}

void ZarvexAudioProcessor::copySettingsToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (createSettingsXml()->toString());
}

void ZarvexAudioProcessor::pasteSettingsFromClipboard()
{
    const auto xml = quenzil::SafeXml::parseText (juce::SystemClipboard::getTextFromClipboard());
    loadSettingsXml (xml.get(), false);
}

juce::Result ZarvexAudioProcessor::savePresetFile (const juce::File& file)
{
    const auto xml = createSettingsXml();

    // The document goes through a temporary file next to the target, so a write that
    // fails leaves an existing preset untouched and no empty file behind.
    file.getParentDirectory().createDirectory();

    if (! quenzil::PresetFile::writeDocument (*xml, file)
        || ! quenzil::PresetFile::hasMarker (file, quenzil::PresetFile::saveMarker))
        return juce::Result::fail (quenzil::PresetFile::saveFailureText);

    return juce::Result::ok();
}

void ZarvexAudioProcessor::loadPresetFile (const juce::String& path)
{
    setPresetName (path);

    if (! juce::File::isAbsolutePath (path))
        return;

    // Refused like an unreadable file: one without the marker, and one too large to be
    // a preset, which is never read.
    const auto text = quenzil::PresetFile::readForLoading (juce::File (path));

    if (text.isEmpty())
        return;

    const auto xml = quenzil::SafeXml::parseText (text);
    loadSettingsXml (xml.get(), true);
}

void ZarvexAudioProcessor::loadInitPreset()
{
    const ScopedSuspension suspension (*this);

    const auto init = settings.getPresetFolder().getChildFile (DataPaths::initPresetFileName);

    if (init.existsAsFile())
    {
        loadPresetFile (init.getFullPathName());

        // Whatever the preset set is now what a reset to default gives.
        for (auto* parameter : getParameters())
        {
            if (auto* f = dynamic_cast<quenzil::QuenzilParameterFloat*> (parameter))
                f->makeCurrentValueDefault();
            else if (auto* b = dynamic_cast<quenzil::QuenzilParameterBool*> (parameter))
                b->makeCurrentValueDefault();
        }
    }
    else
    {
        for (auto* parameter : getParameters())
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }
}
