// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** Facts about the product that more than one part of the plug-in shows or sends:
    the format clients' descriptors, the links menu and the about box. */
namespace zarvex::productInfo
{
inline constexpr const char* productName = "Zarvex";                       // display name
inline constexpr const char* makerName = "Brindlewax";                     // maker's name
inline constexpr const char* versionText = "1.3.1";                        // product version
inline constexpr const char* makerWebsite = "https://www.brindlewax.com";  // maker's web site
inline constexpr const char* clapPluginId = "com.Brindlewax.Zarvex";       // CLAP descriptor id
} // namespace zarvex::productInfo
