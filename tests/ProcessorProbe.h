/*
 * Gives the tests reference access to DuloProcessor's private members, so they can set up states
 * the public calls cannot reach and check what processing leaves behind. A probe owns nothing: the
 * constructor binds each reference to the matching member once, and the probe must not outlive the
 * processor. Some references reach into nested members: patches, bankName and bankModified go into
 * the bank, and valuesChanged into the raised flag.
 */
#pragma once

#include "PluginProcessor.h"

// The tests' view of a processor's private state, for setting up cases that
// the public calls cannot reach and for checking what they leave behind:
// `inside (processor).chorus` and the like.
struct ProcessorProbe
{
    // Every member is a reference, so the probe must be built from a live processor and cannot be
    // reseated.
    explicit ProcessorProbe (DuloProcessor& p)
        : bank (p.bank), patches (p.bank.patches), bankName (p.bank.bankName), bankModified (p.bank.modified),
          apvts (p.apvts), rawValues (p.rawValues), valuesChanged (p.valuesChanged.raised), roleValues (p.roleValues), currentTrim (p.currentTrim),
          programChangePending (p.programChangePending), tavo (p.tavo), pluck (p.pluck), tavoBus (p.tavoBus),
          pluckBus (p.pluckBus), fxScratch (p.fxScratch), modBuffers (p.modBuffers), modRandom (p.modRandom),
          modPhases (p.modPhases), phaser (p.phaser), ensemble (p.ensemble), echo (p.echo), chorus (p.chorus),
          toneLowpass (p.toneLowpass), toneHighpass (p.toneHighpass), reverbTavo (p.reverbTavo),
          reverbPluck (p.reverbPluck), outDc (p.outDc), busDc (p.busDc), tavoSleep (p.tavoSleep),
          pluckSleep (p.pluckSleep), modulationFilled (p.modulationFilled), noiseOwed (p.noiseOwed),
          statesRate (p.statesRate)
    {
    }

    Dulo::Bank& bank;
    juce::Array<Dulo::Patch>& patches;
    juce::String& bankName;
    bool& bankModified;
    juce::AudioProcessorValueTreeState& apvts;
    std::array<std::atomic<float>*, Dulo::numParams>& rawValues;
    std::atomic<bool>& valuesChanged;
    std::array<float, Dulo::Role::count>& roleValues;
    std::atomic<float>& currentTrim;
    std::atomic<bool>& programChangePending;
    DuloProcessor::TavoEngine& tavo;
    DuloProcessor::PluckEngine& pluck;
    juce::AudioBuffer<float>& tavoBus;
    juce::AudioBuffer<float>& pluckBus;
    juce::AudioBuffer<float>& fxScratch;
    juce::AudioBuffer<float>& modBuffers;
    juce::Random& modRandom;
    // Reference to a fixed array of ten phases; its size is part of the type.
    float (&modPhases)[10];
    Dulo::Phaser& phaser;
    Dulo::Ensemble& ensemble;
    Dulo::Echo& echo;
    Dulo::Chorus& chorus;
    Dulo::Svf& toneLowpass;
    Dulo::Svf& toneHighpass;
    Dulo::Reverb& reverbTavo;
    Dulo::Reverb& reverbPluck;
    Dulo::DcBlockers& outDc;
    Dulo::DcBlockers& busDc;
    Dulo::ChainSleep& tavoSleep;
    Dulo::ChainSleep& pluckSleep;
    bool& modulationFilled;
    int64_t& noiseOwed;
    double& statesRate;
};

// Returns the probe by value; its references stay bound to p, so a temporary probe such as inside
// (h.processor).echo is used within a single expression.
inline ProcessorProbe inside (DuloProcessor& p) { return ProcessorProbe (p); }

// Tests only read what they reach through a const processor.
inline ProcessorProbe inside (const DuloProcessor& p) { return ProcessorProbe (const_cast<DuloProcessor&> (p)); }
