// Measures the factory patches and writes their trims so that all of them
// play at the same loudness:
//   dulo_trims <trims.txt to write>
// Every patch plays one fixed phrase through the real processor: a chord
// held for two seconds, then three single notes an octave apart, inside each
// engine's key range. Loudness is the ungated K-weighted level of both
// channels over the whole phrase (the weighting and the -0.691 offset of
// ITU-R BS.1770, in LUFS). The target is the median loudness of the bank
// at trim 1; each trim is refined by re-rendering until the patch meets it.
#include "PhrasePlayer.h"
#include "ParamsChoices.h"
#include "ParamsRoles.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <thread>

namespace
{
constexpr double phraseSeconds = 5.0;
constexpr int refinements = 4;
constexpr float minTrim = 0.05f, maxTrim = 9.999f; // "d.ddd"

// The two K-weighting biquads at 48 kHz: a +4 dB shelf above 1.5 kHz and a
// 38 Hz high-pass.
struct Biquad
{
    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

double loudness (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        Biquad shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
        Biquad highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
        double power = 0.0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double y = highPass.process (shelf.process (audio.getSample (ch, i)));
            power += y * y;
        }
        sum += power / audio.getNumSamples();
    }
    return -0.691 + 10.0 * std::log10 (std::max (sum, 1.0e-20));
}

// The keys an engine's range parameters admit.
std::pair<int, int> keyRange (const std::vector<float>& values, int lowerSlot, int upperSlot)
{
    const auto key = [&values] (int slot) {
        return Dulo::rangeKey (values[(size_t) Dulo::ids()[slot]]);
    };
    return { key (lowerSlot), key (upperSlot) };
}

void addPhrase (std::vector<Dulo::PhraseNote>& notes, std::pair<int, int> range)
{
    const auto [lower, upper] = range;
    if (lower > upper)
        return;
    const auto inRange = [lower = lower, upper = upper] (int key) { return juce::jlimit (lower, upper, key); };
    const int centre = inRange (60);
    for (const int offset : { 0, 4, 7 })
        notes.push_back ({ 0.0, 2.0, inRange (centre + offset) });
    double start = 2.25;
    for (const int offset : { -12, 0, 12 })
    {
        notes.push_back ({ start, 0.5, inRange (centre + offset) });
        start += 0.75;
    }
}

std::vector<Dulo::PhraseNote> phraseFor (const Dulo::Patch& patch)
{
    std::vector<Dulo::PhraseNote> notes;
    addPhrase (notes, keyRange (patch.values, Dulo::Role::Osc1LowerRange, Dulo::Role::Osc1UpperRange));
    addPhrase (notes, keyRange (patch.values, Dulo::Role::Osc2LowerRange, Dulo::Role::Osc2UpperRange));
    std::sort (notes.begin(), notes.end(), [] (auto& a, auto& b) { return a.start < b.start || (a.start == b.start && a.key < b.key); });
    notes.erase (std::unique (notes.begin(), notes.end(), [] (auto& a, auto& b) { return a.start == b.start && a.key == b.key; }),
                 notes.end());
    return notes;
}

// The patch's loudness when played with this trim.
double measure (int program, float trim)
{
    DuloProcessor processor;
    // The same random oscillator phases and noise in every render, so that
    // a patch measures the same each time.
    processor.seedRandomness (13, 1);
    const Dulo::PhrasePlayer player;
    player.prepare (processor);
    processor.setCurrentProgram (program);
    processor.setOutputTrim (trim);
    return loudness (player.play (processor, phraseFor (*processor.patchAt (program)), phraseSeconds));
}

template <typename Job>
void forEachPatch (int count, Job job)
{
    std::vector<std::thread> workers;
    const int threads = (int) std::max (1u, std::thread::hardware_concurrency());
    for (int w = 0; w < threads; ++w)
        workers.emplace_back ([=] {
            for (int i = w; i < count; i += threads)
                job (i);
        });
    for (auto& t : workers)
        t.join();
}

float roundTrim (double trim)
{
    return juce::jlimit (minTrim, maxTrim, (float) (std::round (trim * 1000.0) / 1000.0));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: dulo_trims <trims.txt>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const int count = DuloProcessor().getNumPrograms();

    std::vector<double> atUnity ((size_t) count);
    forEachPatch (count, [&] (int i) { atUnity[(size_t) i] = measure (i, 1.0f); });

    auto sorted = atUnity;
    std::sort (sorted.begin(), sorted.end());
    const double target = sorted[sorted.size() / 2];

    std::vector<float> trims ((size_t) count);
    std::vector<double> after ((size_t) count);
    forEachPatch (count, [&] (int i) {
        float trim = roundTrim (std::pow (10.0, (target - atUnity[(size_t) i]) / 20.0));
        for (int r = 0; r < refinements; ++r)
        {
            after[(size_t) i] = measure (i, trim);
            trim = roundTrim (trim * std::pow (10.0, (target - after[(size_t) i]) / 20.0));
        }
        after[(size_t) i] = measure (i, trim);
        trims[(size_t) i] = trim;
    });

    juce::String text;
    DuloProcessor names;
    for (int i = 0; i < count; ++i)
    {
        text << juce::String (trims[(size_t) i], 3) << "\r\n";
        std::cout << juce::String (i + 1).paddedLeft (' ', 3) << "  " << names.getProgramName (i).paddedRight (' ', 25)
                  << juce::String (atUnity[(size_t) i], 1).paddedLeft (' ', 7) << " LUFS  trim "
                  << juce::String (trims[(size_t) i], 3) << "  ->" << juce::String (after[(size_t) i], 1).paddedLeft (' ', 7)
                  << " LUFS\n";
    }
    const auto [quietest, loudest] = std::minmax_element (after.begin(), after.end());
    std::cout << "target " << juce::String (target, 1) << " LUFS; after trims " << juce::String (*quietest, 1) << " to "
              << juce::String (*loudest, 1) << " LUFS, a spread of " << juce::String (*loudest - *quietest, 2) << " dB\n";

    if (! juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).replaceWithText (text, false, false, nullptr))
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
