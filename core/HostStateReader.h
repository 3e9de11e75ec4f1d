// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zarvex
{
/** The XML element inside a host state blob as the processor writes it (JUCE's binary
    XML container), read the way the processor reads it when the state is set; null when
    the blob is cut short, is no such container or holds no well-formed XML. A format
    client can check a blob with it before handing it over. */
std::unique_ptr<juce::XmlElement> readHostStateXml (const void* data, int sizeInBytes);
} // namespace zarvex
