// SPDX-License-Identifier: GPL-3.0-or-later
// Host state of the processor.
#include "ZarvexAudioProcessor.h"

void ZarvexAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement xml ("Zarvex_SETTINGS");

    for (auto* parameter : getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            xml.setAttribute (p->getName (64).removeCharacters (" "), p->getValue());

    copyXmlToBinary (xml, destination);
}

void ZarvexAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName ("Zarvex_SETTINGS"))
        return;

    for (auto* parameter : getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto key = p->getName (64).removeCharacters (" ");
            if (xml->hasAttribute (key))
                p->setValueNotifyingHost ((float) xml->getDoubleAttribute (key));
        }
}
