#include "PluginProcessor.h"
#include "ProcessorProbe.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Each input is restored as a saved state, then what the state feeds is
// used: the state is saved again and restored from its own save, the
// current program's name read and one block rendered, whose samples must be
// finite and within [-1, 1]. Inputs whose last byte is odd go into a fresh
// processor, which holds the factory bank; the others into one processor
// kept for the whole run, whose bank earlier inputs may have replaced. (A
// block ends with a zero byte that the reader skips, so flipping it keeps a
// valid block valid.)
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

void check (bool condition)
{
    if (! condition)
        std::abort();
}

struct PreparedProcessor
{
    DuloProcessor processor;

    PreparedProcessor()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }
};

// What a restore of the processor's own save must give back.
struct Restored
{
    int programs;
    int program;
    float trim;
    bool modified;

    explicit Restored (DuloProcessor& p)
        : programs (p.getNumPrograms()), program (p.getCurrentProgram()), trim (inside (p).currentTrim.load()),
          modified (p.isBankModified())
    {
    }

    bool operator== (const Restored& o) const
    {
        return programs == o.programs && program == o.program && std::memcmp (&trim, &o.trim, sizeof (trim)) == 0
               && modified == o.modified;
    }
};

void saveAndRestore (DuloProcessor& processor)
{
    const Restored before (processor);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    check (saved.getSize() > 9 && std::memcmp (saved.getData(), "VC2!", 4) == 0);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    check (Restored (processor) == before);
}

void render (DuloProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
        {
            const float x = buffer.getSample (channel, i);
            check (std::isfinite (x) && std::abs (x) <= 1.0f);
        }
}

void exercise (DuloProcessor& processor, const uint8_t* data, size_t size)
{
    processor.setStateInformation (data, (int) size);
    check (processor.getNumPrograms() >= 1);
    check (processor.getCurrentProgram() >= 0 && processor.getCurrentProgram() < processor.getNumPrograms());

    saveAndRestore (processor);
    processor.getProgramName (processor.getCurrentProgram());
    render (processor);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: at exit JUCE's shutdown would run after some of
    // JUCE's own statics, created later, are already gone.
    static const auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* kept = new PreparedProcessor();
    juce::ignoreUnused (juceInitialiser);

    if (size > 0 && (data[size - 1] & 1) != 0)
    {
        PreparedProcessor fresh;
        exercise (fresh.processor, data, size);
    }
    else
    {
        exercise (kept->processor, data, size);
    }
    return 0;
}
