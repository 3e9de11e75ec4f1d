// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/resources/EmbeddedResources.h"

#include "BinaryData.h"

namespace zarvex::resources
{
int getNumResources() noexcept
{
    // The count comes straight from BinaryData's list of named resources.
    return BinaryData::namedResourceListSize;
}

const char* getIdentifier (int index) noexcept
{
    // A negative index or one at or past the count gives null instead of reading outside the list.
    return juce::isPositiveAndBelow (index, BinaryData::namedResourceListSize) ? BinaryData::namedResourceList[index]
                                                                               : nullptr;
}

EmbeddedResource findByIdentifier (const char* identifier) noexcept
{
    // A null identifier is refused before it reaches the BinaryData lookup.
    if (identifier == nullptr)
        return {};

    int size = 0;
    const char* data = BinaryData::getNamedResource (identifier, size);
    // An unknown identifier gives an empty resource, whose isValid is false.
    return data != nullptr ? EmbeddedResource { data, size } : EmbeddedResource {};
}

EmbeddedResource findByFileName (const juce::String& fileName)
{
    // The original names are searched in order with an exact, case-sensitive match; the first
    // match wins.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileName == BinaryData::originalFilenames[i])
            return findByIdentifier (BinaryData::namedResourceList[i]);

    return {};
}

juce::String getFileName (const char* identifier)
{
    if (identifier == nullptr)
        return {};

    if (const char* name = BinaryData::getNamedResourceOriginalFilename (identifier))
        return juce::String::fromUTF8 (name);

    return {};
}

juce::String identifierForFileName (const juce::String& fileName)
{
    // For example, "noise-recording.wav" becomes "noiserecording_wav".
    return fileName.removeCharacters ("-").replaceCharacter ('.', '_');
}
} // namespace zarvex::resources
