// SPDX-License-Identifier: GPL-3.0-or-later
// zarvex_snapshot: opens the real editor on a real processor under the X display and
// writes PNG pictures of it.
#include "PanelSnapshot.h"

#include "core/ZarvexAudioProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace
{
// Printed on --help and appended to every error about the command line.
const char* usage =
    "usage: zarvex_snapshot [options]\n"
    "  --scale S          interface scale, 0.5 to 2 (repeatable; default 1)\n"
    "  --state FILE       host state blob to load first (as a host saved it)\n"
    "  --param NAME=VALUE parameter by name, blanks and case ignored, to a normalised\n"
    "                     value (0 to 1) or one of its texts (repeatable)\n"
    "  --gl on|off|both   draw through OpenGL, JUCE's software renderer, or both (default off)\n"
    "  --out DIR          folder for the pictures (default: the current folder)\n"
    "Writes zarvex-<scale>.png (and zarvex-<scale>-gl.png) and prints their paths.\n"
    "The plug-in runs in a temporary data folder: no settings are read or written and\n"
    "the news check stays off.\n";

/** A temporary data folder for the plug-in while the program runs. */
class TemporaryDataFolder
{
public:
    // Makes a new folder under the system temp directory and points XDG_DATA_HOME and HOME into
    // it, so the plug-in's data and home lookups land there. It is built in main before the GUI
    // and the processor, so the variables are in place when plug-in code first reads them.
    TemporaryDataFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zarvex-snapshot-", {}, false))
    {
        folder.createDirectory();
        setenv ("XDG_DATA_HOME", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", folder.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        folder.getChildFile ("home").createDirectory();

        // Writes a settings file with fixed content into the temporary data folder before any
        // plug-in code runs.
        const auto settings = folder.getChildFile ("data").getChildFile ("Brindlewax").getChildFile ("Settings");
        settings.createDirectory();
        settings.getChildFile ("Brindlewax.qxs")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1=\"0\" QX-pnUrl=\"http://127.0.0.1:9/\"/>\n");
    }

    // Removes the whole folder, including whatever the plug-in wrote there, when main returns.
    ~TemporaryDataFolder() { folder.deleteRecursively(); }

private:
    juce::File folder;
};

// Formats with three decimals, then strips trailing zeros and the point: 1.0 gives "1.000", then
// "1."; 1.25 gives "1.25"; 0.5 gives "0.5".
juce::String scaleText (double scale)
{
    auto text = juce::String (scale, 3);

    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);

    return text.trimCharactersAtEnd (".");
}

// Prints the message and hands back the exit code, so callers can write "return fail (...)". Exit
// code 2 is used for a bad command line and 1 for other failures.
int fail (const juce::String& message, int code = 1)
{
    std::cerr << "zarvex_snapshot: " << message << "\n";
    return code;
}
} // namespace

int main (int argc, char** argv)
{
    juce::Array<double> scales;
    juce::File stateFile, outFolder = juce::File::getCurrentWorkingDirectory();
    std::vector<std::pair<juce::String, juce::String>> parameters;
    // Without --gl only the software picture is taken.
    bool software = true, openGL = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Every option except --help takes the next argument as its value; --help is honoured
        // wherever it appears before an error.
        const bool hasValue = i + 1 < argc;

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }

        if (! hasValue)
            return fail ("missing value after " + arg + "\n" + usage, 2);

        const juce::String value (argv[++i]);

        if (arg == "--scale")
        {
            const double scale = value.getDoubleValue();

            // Only digits and points pass, so signs, exponents and words fail, as does any value
            // outside 0.5 to 2. Each --scale adds a picture; a scale given twice writes the same
            // file twice.
            if (! value.containsOnly ("0123456789.") || ! (scale >= 0.5 && scale <= 2.0))
                return fail ("the scale must lie between 0.5 and 2: " + value, 2);

            scales.add (scale);
        }
        else if (arg == "--state")
        {
            // A relative path is resolved against the current folder.
            stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--param")
        {
            if (! value.containsChar ('='))
                return fail ("--param wants NAME=VALUE: " + value, 2);

            // The text is split at the first '=', so a value may itself contain '=': "Gain=a=b"
            // sets "Gain" to "a=b". Both parts are trimmed.
            parameters.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--gl")
        {
            if (value != "on" && value != "off" && value != "both")
                return fail ("--gl wants on, off or both: " + value, 2);

            // "on" gives OpenGL only, "off" gives software only, and "both" gives both.
            openGL = value != "off";
            software = value != "on";
        }
        else if (arg == "--out")
        {
            outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else
        {
            return fail ("unknown option " + arg + "\n" + usage, 2);
        }
    }

    if (scales.isEmpty())
        scales.add (1.0);

    zarvex::snapshot::PictureSettings settings;

    // A default File means --state was not given.
    if (stateFile != juce::File())
    {
        // A missing, unreadable or empty file is an error, since applySettings treats an empty
        // block as no state at all.
        if (! stateFile.existsAsFile() || ! stateFile.loadFileAsData (settings.state) || settings.state.getSize() == 0)
            return fail ("cannot read the state file " + stateFile.getFullPathName());
    }

    settings.parameters = parameters;

    // Fails only when the folder cannot be made; a folder that already exists is accepted.
    if (! outFolder.createDirectory())
        return fail ("cannot make the folder " + outFolder.getFullPathName());

    TemporaryDataFolder dataFolder;
    int result = 0;

    {
        // This scope holds the GUI and the processor; the processor is destroyed first, then the
        // GUI shuts down, both before deleteAll below. An early return from here still runs the
        // data folder's destructor.
        juce::ScopedJuceInitialiser_GUI gui;
        zarvex::snapshot::tolerateXErrors();

        if (! zarvex::snapshot::hasDisplay())
            return fail ("no X display (set DISPLAY, or run under xvfb-run)");

        ZarvexAudioProcessor processor;

        for (const double scale : scales)
        {
            // For each scale the software picture comes before the OpenGL one.
            for (const bool withOpenGL : { false, true })
            {
                if (withOpenGL ? ! openGL : ! software)
                    continue;

                settings.scale = scale;
                settings.rendering = withOpenGL ? zarvex::snapshot::Rendering::openGL : zarvex::snapshot::Rendering::software;

                juce::String error;
                // One processor serves every picture; the settings are applied again each time, so
                // each picture starts from the same state and parameters.
                const auto picture = zarvex::snapshot::takePicture (processor, settings, error);

                if (! picture.isValid())
                {
                    result = fail (error);
                    // The first failure ends the inner loop, and the check after it ends the outer
                    // one.
                    break;
                }

                const auto file = outFolder.getChildFile ("zarvex-" + scaleText (scale) + (withOpenGL ? "-gl" : "") + ".png");
                // The file is deleted first because FileOutputStream writes at the end of an
                // existing file.
                file.deleteFile();
                juce::FileOutputStream stream (file);
                juce::PNGImageFormat png;

                if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
                {
                    result = fail ("cannot write " + file.getFullPathName());
                    break;
                }

                std::cout << file.getFullPathName() << " (" << picture.getWidth() << " x " << picture.getHeight() << ")\n";
            }

            if (result != 0)
                break;
        }
    }

    // Frees JUCE's shutdown-deleted singletons once the GUI scope has ended.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
