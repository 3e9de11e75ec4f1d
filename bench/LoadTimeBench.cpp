// SPDX-License-Identifier: GPL-3.0-or-later
// How long a host's scan takes to load the plug-in: from dlopen to the VST2 effect
// (VSTPluginMain) or to the CLAP descriptor, each load in a fresh process (the probe),
// alone and with eight processes loading at the same time, as hosts that scan in
// parallel do. The time is the probe's own measurement (process start-up excluded).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
/** A data folder with the news check off, so that a load makes no request. */
class ProbeDataFolder
{
public:
    ProbeDataFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvex-load-bench-XXXXXX").string();

        if (mkdtemp (pattern.data()) == nullptr)
            return;

        root = pattern;
        const auto settings = root / "data" / "Brindlewax" / "Settings";
        std::filesystem::create_directories (settings);
        std::filesystem::create_directories (root / "home");
        std::ofstream (settings / "Brindlewax.qxs")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1=\"0\" QX-pnUrl=\"http://127.0.0.1:9/\"/>\n";

        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "XDG_DATA_HOME=", 14) != 0 && std::strncmp (*e, "HOME=", 5) != 0)
                environment.emplace_back (*e);

        environment.push_back ("XDG_DATA_HOME=" + (root / "data").string());
        environment.push_back ("HOME=" + (root / "home").string());
    }

    ~ProbeDataFolder()
    {
        std::error_code ignored;

        if (! root.empty())
            std::filesystem::remove_all (root, ignored);
    }

    bool isValid() const { return ! root.empty(); }

    /** The environment for a probe: ours with the data folder in place. */
    std::vector<char*> environmentPointers()
    {
        std::vector<char*> pointers;

        for (auto& e : environment)
            pointers.push_back (e.data());

        pointers.push_back (nullptr);
        return pointers;
    }

private:
    std::filesystem::path root;
    std::vector<std::string> environment;
};

struct Probe
{
    pid_t pid = -1;
    int output = -1;
};

/** Seconds of one probe: the dlopen alone and the whole load. */
struct LoadTime
{
    double dlopen = 0.0, whole = 0.0;
};

/** Starts n probes at once and returns their load times (empty on failure). */
std::vector<LoadTime> loadInParallel (const char* format, const char* library, int n, ProbeDataFolder& data)
{
    auto environment = data.environmentPointers();
    std::vector<Probe> probes;

    for (int i = 0; i < n; ++i)
    {
        int pipeEnds[2];

        if (pipe (pipeEnds) != 0)
            break;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);

        const char* arguments[] = { ZARVEX_LOAD_PROBE_PATH, format, library, nullptr };
        Probe probe;

        if (posix_spawn (&probe.pid, ZARVEX_LOAD_PROBE_PATH, &actions, nullptr, const_cast<char**> (arguments), environment.data()) == 0)
            probe.output = pipeEnds[0];
        else
            close (pipeEnds[0]);

        posix_spawn_file_actions_destroy (&actions);
        close (pipeEnds[1]);

        if (probe.output >= 0)
            probes.push_back (probe);
    }

    std::vector<LoadTime> times;

    for (auto& probe : probes)
    {
        std::string text;
        char buffer[64];
        ssize_t got;

        while ((got = read (probe.output, buffer, sizeof buffer)) > 0)
            text.append (buffer, (size_t) got);

        close (probe.output);
        int status = 0;
        waitpid (probe.pid, &status, 0);

        char* rest = nullptr;
        LoadTime t;
        t.dlopen = std::strtod (text.c_str(), &rest) * 1.0e-9;
        t.whole = std::strtod (rest, nullptr) * 1.0e-9;

        if (WIFEXITED (status) && WEXITSTATUS (status) == 0 && t.whole > 0.0)
            times.push_back (t);
    }

    if ((int) times.size() != n)
        times.clear();

    return times;
}

void PluginLoad (benchmark::State& state)
{
    const bool vst2 = state.range (0) == 0;
    const int parallel = (int) state.range (1);
    ProbeDataFolder data;

    if (! data.isValid())
    {
        state.SkipWithError ("no data folder");
        return;
    }

    double worst = 0.0;
    std::vector<double> dlopens;

    for (auto _ : state)
    {
        auto times = loadInParallel (vst2 ? "vst2" : "clap", vst2 ? ZARVEX_VST2_PATH : ZARVEX_CLAP_PATH, parallel, data);

        if (times.empty())
        {
            state.SkipWithError ("a probe failed");
            return;
        }

        // The time of one load while the others run beside it.
        std::sort (times.begin(), times.end(), [] (const LoadTime& a, const LoadTime& b) { return a.whole < b.whole; });
        state.SetIterationTime (times[times.size() / 2].whole);
        worst = std::max (worst, times.back().whole);

        for (const auto& t : times)
            dlopens.push_back (t.dlopen);
    }

    std::sort (dlopens.begin(), dlopens.end());
    state.counters["dlopen_ms"] = dlopens.empty() ? 0.0 : dlopens[dlopens.size() / 2] * 1000.0;
    state.counters["worst_ms"] = worst * 1000.0;
}

// format: 0 VST2 (dlopen to VSTPluginMain), 1 CLAP (dlopen to the descriptor);
// parallel: probes loading at the same time (the median of them is reported).
// Counters: dlopen_ms, the median of the dlopen alone; worst_ms, the slowest load seen.
BENCHMARK (PluginLoad)
    ->ArgNames ({ "format", "parallel" })
    ->ArgsProduct ({ { 0, 1 }, { 1, 8 } })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);
} // namespace
