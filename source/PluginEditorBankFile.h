#pragma once

#include "PluginProcessorPatch.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

// The bank as a VST 2 bank file with an opaque chunk: a 160-byte big-endian
// header ("CcnK", size, "FBCh", version 2, plug-in id "Dulo", version 1,
// program count, current program, 124 zero bytes, chunk size) and a
// little-endian chunk: tag 852174, the parameter count and handles (the hex
// digits of each id), the program count, the names as FF FE FF + length
// byte + UTF-16LE text, then per parameter a block of type (0 integers for
// a choice, 6 floats), count, one value per program, -1 and an empty text
// field. These functions touch no processor: the caller applies the result.
namespace Dulo
{
inline constexpr const char* bankFileExtension = "fxb";
inline constexpr const char* bankSaveError = "The bank could not be saved there.";
inline constexpr const char* bankReadError = "Could not read the file.";
inline constexpr const char* bankMagicError = "This is not a SynthEdit bank (.fxb) file.";
inline constexpr const char* bankParamListError = "The bank's parameter list is damaged.";
inline constexpr const char* bankNoProgramsError = "The bank has no programs.";
inline constexpr const char* bankNamesError = "The bank's program names are damaged.";
inline constexpr const char* bankEndsEarlyError = "The bank ends early.";
inline constexpr const char* bankForeignError = "This bank is for a different plugin: none of its parameters are DULO's.";

// The handle of parameter i: the 32-bit number of the hex digits after the
// "p" of its id.
uint32_t paramHandle (int index);

// The whole file's bytes for a bank (every patch with numParams values) and
// the current program index written into the header.
juce::MemoryBlock makeBankFileData (const juce::Array<Patch>& patches, int currentProgram);

// Outcome of saving: the new bank name on success, else the message.
struct BankFileSave
{
    bool saved = false;
    juce::String bankName;
    juce::String error;
};

// Writes the bank to `chosen` with its extension set to "fxb" (replaceWithData).
// On success the caller names the bank after the result's bankName. When a
// file was chosen the caller first captures the current values into the
// bank (which stands even when the write fails); an
// empty `chosen` writes nothing (not saved, no message).
BankFileSave saveBankFile (const juce::File& chosen, const juce::Array<Patch>& patches,
                           int currentProgram);

// Outcome of reading: the new bank and its name, or a message (empty when
// the action ends silently).
struct BankFileLoad
{
    bool loaded = false;
    juce::Array<Patch> patches;
    juce::String bankName;
    juce::String error;
};

// Parses a bank file's bytes, checking in order: size, magics, parameter
// count, program count, names, blocks, at least one known handle. Program
// names get commas and control characters turned into blanks and their trim
// from factoryTrims (1.0 for an unknown name); parameters without a block
// take their default.
// bankName is left empty.
BankFileLoad readBankFileData (const juce::MemoryBlock& data, const std::map<juce::String, float>& factoryTrims);

// Reads a bank file: a missing file or a folder ends silently; a file that
// cannot be read whole gives bankReadError; otherwise readBankFileData, with
// bankName the file name without extension. On success the caller replaces
// the bank and selects its first program; on failure nothing changes.
BankFileLoad loadBankFile (const juce::File& file, const std::map<juce::String, float>& factoryTrims);
} // namespace Dulo
