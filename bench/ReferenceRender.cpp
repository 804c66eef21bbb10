/*
 * Each command builds its scenarios through run(), which makes a fresh processor per call:
 * prepared at 48 kHz in 256-sample blocks, loaded with the full-load roles when asked, then
 * seeded. All keys go on at sample 0 of the first block and go off at sample 10 of releaseBlock.
 * Each rendered block goes to a callback. render writes the blocks to a file per scenario, compare
 * reads two such directories back as floats, and play only sums one sample per block.
 */
#include "ParamsRoles.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// Renders fixed scenarios through the whole processor with its random
// sources seeded, so that an optimisation can be checked to compute what it
// computed before:
//   dulo_reference render <dir>          writes full.raw and chord.raw
//   dulo_reference compare <dir> <dir>   largest difference against the peak;
//                                        fails above 1e-4 of the peak
//   dulo_reference play full|chord <s>   renders <s> seconds for a profiler
// "full" holds 12 keys with every effect on and both arpeggiators stepping
// for 4 s; "chord" holds an 18-note chord on the first program for 3 s and
// releases it for 3 s. Files hold the blocks as left then right floats.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// The largest difference divided by the first file's peak must stay at or below this.
constexpr double tolerance = 1.0e-4;

// blocks is the run's length in 256-sample blocks, so 750 is 4 s and 1125 is 6 s at 48 kHz.
// releaseBlock -1 never matches a block index, so nothing is released.
struct Scenario
{
    const char* name;
    bool fullLoad;
    int blocks;
    int releaseBlock;
};

// 563 blocks is 144128 samples, about 3.003 s, so the chord's release begins just after its third
// second.
constexpr Scenario scenarios[] { { "full", true, 750, -1 }, { "chord", false, 1125, 563 } };

void setRole (DuloProcessor& p, int slot, float value)
{
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[Dulo::ids()[slot]]);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void setUpFullLoad (DuloProcessor& p)
{
    setRole (p, Dulo::Role::Osc2ChorusOn, 10.0f);
    setRole (p, Dulo::Role::Osc1NoiseAmt, 1.0f);
    setRole (p, Dulo::Role::Osc1Sustain, 10.0f);
    setRole (p, Dulo::Role::Osc2Sustain, 10.0f);
    setRole (p, Dulo::Role::Osc2PreFltOn, 0.0f);
    setRole (p, Dulo::Role::Arpeg1Direction, 3);
    setRole (p, Dulo::Role::Arpeg2Direction, 1);
    setRole (p, Dulo::Role::Arpeg1GateOnoff, 0);
    setRole (p, Dulo::Role::Arpeg2GateOnOff, 0);
}

void seed (DuloProcessor& p)
{
    // A fixed seed for every run, so two renders of the same code give the same noise and the same
    // arpeggiator choices.
    p.seedRandomness (12345, 1000);
}

std::vector<int> keysFor (const Scenario& s)
{
    std::vector<int> keys;
    if (s.fullLoad)
        for (int k = 0; k < 12; ++k)
            keys.push_back (48 + 2 * k);
    else
        for (int k = 0, n = 36; k < 18; ++k, n += (k % 2 ? 3 : 4))
            keys.push_back (n);
    return keys;
}

// Renders `blocks` blocks of a scenario, handing each to onBlock.
template <typename OnBlock>
void run (const Scenario& s, int blocks, OnBlock&& onBlock)
{
    DuloProcessor p;
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    if (s.fullLoad)
        setUpFullLoad (p);
    seed (p);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto keys = keysFor (s);
    for (int key : keys)
        midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
    for (int b = 0; b < blocks; ++b)
    {
        if (b == s.releaseBlock)
            for (int key : keys)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), 10);
        p.processBlock (buffer, midi);
        // The note-ons were added at block 0 only; clearing after each block keeps them from being
        // sent again.
        midi.clear();
        onBlock (buffer);
    }
}

std::string pathOf (const char* dir, const Scenario& s)
{
    return std::string (dir) + "/" + s.name + ".raw";
}

int render (const char* dir)
{
    for (const auto& s : scenarios)
    {
        std::ofstream file (pathOf (dir, s), std::ios::binary);
        run (s, s.blocks, [&] (const juce::AudioBuffer<float>& b) {
            for (int ch = 0; ch < 2; ++ch)
                file.write (reinterpret_cast<const char*> (b.getReadPointer (ch)), blockSize * (int) sizeof (float));
        });
        if (! file)
            return std::fprintf (stderr, "cannot write %s\n", pathOf (dir, s).c_str()), 1;
    }
    return 0;
}

std::vector<float> readFloats (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    // An unreadable or missing file gives no bytes and so an empty vector, and trailing bytes
    // short of a whole float are dropped.
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), {});
    std::vector<float> values (bytes.size() / sizeof (float));
    std::memcpy (values.data(), bytes.data(), values.size() * sizeof (float));
    return values;
}

int compare (const char* dirA, const char* dirB)
{
    bool same = true;
    for (const auto& s : scenarios)
    {
        const auto a = readFloats (pathOf (dirA, s));
        const auto b = readFloats (pathOf (dirB, s));
        // An empty first file also counts as a mismatch, so a missing reference fails the
        // comparison.
        if (a.empty() || a.size() != b.size())
        {
            std::printf ("%s: lengths differ (%zu, %zu)\n", s.name, a.size(), b.size());
            same = false;
            continue;
        }
        double peak = 0.0, largest = 0.0;
        bool finite = true;
        for (size_t i = 0; i < a.size(); ++i)
        {
            // Only the second directory's samples are checked as finite.
            finite = finite && std::isfinite (b[i]);
            peak = std::max (peak, (double) std::abs (a[i]));
            largest = std::max (largest, std::abs ((double) a[i] - (double) b[i]));
        }
        // With a silent reference (peak 0), the absolute difference is used instead.
        const double relative = peak > 0.0 ? largest / peak : largest;
        std::printf ("%s: %zu samples, peak %.6f, largest difference %.3e (%.3e of the peak)\n", s.name, a.size(),
                     peak, largest, relative);
        same = same && finite && relative <= tolerance;
    }
    return same ? 0 : 1;
}

int play (const char* name, double seconds)
{
    for (const auto& s : scenarios)
        if (std::strcmp (s.name, name) == 0)
        {
            float sum = 0.0f;
            // Block count is truncated, so 2.5 s gives 468 blocks. Summing a sample from each
            // block and printing the sum keeps the rendering from being optimised away.
            run (s, (int) (seconds * sampleRate / blockSize), [&] (const juce::AudioBuffer<float>& b) { sum += b.getSample (0, 0); });
            std::printf ("%g\n", (double) sum);
            return 0;
        }
    return std::fprintf (stderr, "no scenario %s\n", name), 2;
}
} // namespace

int main (int argc, char** argv)
{
    // JUCE stays initialised for the whole run, since each processor is built inside the commands.
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc == 3 && std::strcmp (argv[1], "render") == 0)
        return render (argv[2]);
    if (argc == 4 && std::strcmp (argv[1], "compare") == 0)
        return compare (argv[2], argv[3]);
    if (argc == 4 && std::strcmp (argv[1], "play") == 0)
        return play (argv[2], std::atof (argv[3]));
    std::fprintf (stderr, "usage: dulo_reference render <dir> | compare <dir> <dir> | play full|chord <seconds>\n");
    return 2;
}
