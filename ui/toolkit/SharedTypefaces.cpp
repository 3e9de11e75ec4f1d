// SPDX-License-Identifier: GPL-3.0-or-later
#include "SharedTypefaces.h"

#include "core/resources/EmbeddedResources.h"

namespace quenzil
{
/** The shared pair: each face is parsed once, on first request, under a lock so that two
    first requests never parse the same file twice. */
class SharedTypefaces::Faces
{
public:
    juce::Typeface::Ptr getRegular() { return get (regular, "OpenSansRegular_ttf"); }
    juce::Typeface::Ptr getBold() { return get (bold, "OpenSansBold_ttf"); }

private:
    struct Face
    {
        juce::Typeface::Ptr typeface; // parsed face, null until asked for or when unreadable
        bool attempted = false;       // parsing was tried (it is not retried after a failure)
    };

    juce::Typeface::Ptr get (Face& face, const char* identifier)
    {
        const juce::ScopedLock sl (lock);

        if (! face.attempted)
        {
            face.attempted = true;
            const auto resource = zarvex::resources::findByIdentifier (identifier);

            if (resource.isValid())
                face.typeface = juce::Typeface::createSystemTypefaceFor (resource.data, (size_t) resource.size);
        }

        return face.typeface;
    }

    juce::CriticalSection lock; // guards the first parse of each face
    Face regular, bold;         // Open Sans Regular and Bold
};

SharedTypefaces::SharedTypefaces() = default;
SharedTypefaces::~SharedTypefaces() = default;

juce::Typeface::Ptr SharedTypefaces::getRegular() const
{
    return faces->getRegular();
}

juce::Typeface::Ptr SharedTypefaces::getBold() const
{
    return faces->getBold();
}
} // namespace quenzil
