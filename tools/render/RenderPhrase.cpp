// Renders a short phrase per engine through the whole plug-in into WAV files
// for listening and spectrum checks:
//   dulo_render <output folder>
// writes tavo_phrase.wav, pluck_phrase.wav and tavo_high_note.wav (the top
// C with the tone filters open, to show any aliasing), 48 kHz stereo 24 bit,
// each played in 256-sample blocks like a host would.
#include "ParamsRoles.h"
#include "PhrasePlayer.h"

#include <iostream>
#include <vector>

namespace
{
const Dulo::PhrasePlayer player;

void setRole (DuloProcessor& p, int slot, float value)
{
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[Dulo::ids()[slot]]);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Keeps only one engine by moving the other's range out of reach.
void soloEngine (DuloProcessor& p, bool tavo)
{
    setRole (p, tavo ? Dulo::Role::Osc2LowerRange : Dulo::Role::Osc1LowerRange, 10.0f);
    setRole (p, tavo ? Dulo::Role::Osc2UpperRange : Dulo::Role::Osc1UpperRange, 0.0f);
}

juce::AudioBuffer<float> render (bool tavo, const std::vector<Dulo::PhraseNote>& notes, double seconds,
                                 bool openFilters = false)
{
    DuloProcessor p;
    player.prepare (p);
    soloEngine (p, tavo);
    if (openFilters)
    {
        setRole (p, Dulo::Role::Osc1Lowpass, 10.0f);
        setRole (p, Dulo::Role::Osc1Hipass, 0.0f);
    }
    return player.play (p, notes, seconds);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: dulo_render <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    // clang-format off
    const std::vector<Dulo::PhraseNote> phrase { { 0.0, 0.4, 60 }, { 0.5, 0.4, 64 }, { 1.0, 0.4, 67 },
                                                 { 1.5, 1.0, 72 }, { 1.5, 1.0, 60 }, { 3.0, 0.2, 48 } };
    // clang-format on
    const bool ok = player.writeWav (folder.getChildFile ("tavo_phrase.wav"), render (true, phrase, 5.0))
                    && player.writeWav (folder.getChildFile ("pluck_phrase.wav"), render (false, phrase, 5.0))
                    && player.writeWav (folder.getChildFile ("tavo_high_note.wav"),
                                        render (true, { { 0.0, 1.5, 108 } }, 2.5, true));
    std::cout << (ok ? "wrote " : "failed to write ") << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
