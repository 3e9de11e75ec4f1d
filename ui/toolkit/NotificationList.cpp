// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationList.h"

#include "DesktopLauncher.h"
#include "EmbeddedArt.h"
#include "core/notifications/NotificationProtocol.h"
#include "ui/InterfaceTexts.h"

namespace quenzil
{
namespace
{
const juce::Colour rowTextColour (0xff202020); // text, icons and separator lines

/** The icon for an entry type. Product news carries the news service's product marker;
    the bell's own fixed entries ("nothing new", "switched off") carry their own keyword;
    everything else is general news. The test is case-sensitive containment. */
juce::String iconFileForType (const juce::String& type)
{
    const juce::String productKeyword (newsprotocol::productMarker());
    const juce::String noNewsKeyword (zarvex::texts::noNewsEntryType);

    if (type.contains (productKeyword))
        return "download.svg";

    if (type.contains (noNewsKeyword))
        return "meh-blank.svg";

    return "newspaper.svg";
}
} // namespace

//==============================================================================
NotificationList::NotificationEntry::NotificationEntry() = default;

NotificationList::NotificationEntry::~NotificationEntry() = default;

void NotificationList::NotificationEntry::setContent (const juce::String& title, const juce::String& text,
                                                      const juce::String& newLink, const juce::String& type)
{
    content.clear();
    content.append (title + "\n", juce::Font (14.0f, juce::Font::bold));
    content.append (text + "\n", juce::Font (14.0f, juce::Font::plain));

    link = newLink;

    content.setJustification (juce::Justification::topLeft);
    content.setColour (rowTextColour);
    content.setWordWrap (juce::AttributedString::byWord);

    setMouseCursor (hasOpenableLink() ? juce::MouseCursor::PointingHandCursor
                                      : juce::MouseCursor::NormalCursor);

    icon = EmbeddedArt::loadIcon (iconFileForType (type), rowTextColour);

    if (icon != nullptr)
    {
        addAndMakeVisible (*icon);
        icon->setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
    }

    repaint();
}

void NotificationList::NotificationEntry::setLast (bool isLastRow)
{
    if (last == isLastRow)
        return;

    last = isLastRow;
    repaint();
}

bool NotificationList::NotificationEntry::hasOpenableLink() const
{
    // The news service already replaces unsafe links by "#"; the check is repeated here
    // because the bell also adds entries of its own and a row must never pass a text to
    // the browser that the launcher would refuse.
    return link.isNotEmpty()
        && ! link.equalsIgnoreCase (newsprotocol::noLink())
        && DesktopLauncher::isOpenableWebAddress (link);
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    // Never through juce::URL::launchInDefaultBrowser: it hands the text to a shell.
    if (hasOpenableLink())
        DesktopLauncher::openWebAddress (link);
}

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (hovered)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).brighter (0.08f).withAlpha (0.95f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h - 6.0f, 7.0f);
    }

    content.draw (g, { 26.0f, 4.0f, w - 30.0f, h - 6.0f });

    if (! last)
    {
        g.setColour (rowTextColour);
        g.drawLine (0.0f, h - 3.0f, w, h - 3.0f, 1.0f);
    }
}

//==============================================================================
NotificationList::NotificationList() = default;

NotificationList::~NotificationList()
{
    clearEntries();
}

void NotificationList::paint (juce::Graphics&) {}

void NotificationList::addEntry (const juce::String& title, const juce::String& text,
                                 const juce::String& link, const juce::String& type)
{
    auto* entry = entries.add (new NotificationEntry());
    const auto count = entries.size();

    addAndMakeVisible (entry);
    entry->setBounds (0, NotificationEntry::rowHeight * (count - 1), getWidth(), NotificationEntry::rowHeight);
    entry->setContent (title, text, link, type);
    setSize (getWidth(), NotificationEntry::rowHeight * count);

    if (count > 1)
        entries.getUnchecked (count - 2)->setLast (false);
}

void NotificationList::clearEntries()
{
    entries.clear (true);
}
} // namespace quenzil
