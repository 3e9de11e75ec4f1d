// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zarvex::test::vst2
{
/** Sets the process up as a desktop host does before any window opens: Xlib made safe
    for threads, X errors counted and reported instead of ending the process (Xlib's
    default), and, when a display is there, the window-manager atoms a desktop session
    always has, which a bare virtual X server lacks until someone creates them. */
void startX11Session();

/** X errors any connection of this process has received so far. */
int getX11ErrorCount();

/** True when an X server is named in DISPLAY. */
bool hasX11Display();
} // namespace zarvex::test::vst2
