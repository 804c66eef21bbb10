// Builds the factory bank text from the sound designer's patch list, checking
// every rule of the bank text before anything is written:
//   dulo_factory <patches.txt> <factory.csv>
//   dulo_factory <patches.txt> --render <patch number> <out.wav>
// The second form plays a fixed audition phrase through the plug-in with the
// patch's values (output trim 1) and prints the peak and RMS levels.
//
// Patch list: "[Name]" starts a patch; "base = <earlier patch>" starts it
// from that patch instead of the first one (the defaults); "Param = value"
// sets a parameter by its exact name, a choice by its label or value, a key
// range also by note name (C4 = key 60). Shorthands: "TavoKeys" and
// "PluckKeys" = off, all or <note>..<note>; "Arpeg1Gates" and "Arpeg2Gates"
// = 16 characters, x open, . closed. "#" starts a comment. The role-less
// columns are derived: keyboard ranges repeat the range texts, Osc1spare is
// 0, and Osc1Wave1..11 hold a 1 at index 31 + Osc1WaveType, 0 elsewhere.
#include "Params.h"
#include "ParamsChoices.h"
#include "ParamsRoles.h"
#include "PhrasePlayer.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
// The error texts in checkName and checkBank write the numbers 128, 6 and 24 out literally, so a
// change here has to be made there as well.
constexpr int bankSize = 128;
constexpr int minNameLength = 6;
constexpr int maxNameLength = 24;
constexpr int maxFractionDigits = 5;
constexpr int maxSignificantDigits = 7;
constexpr int gateCount = 16;

using Row = std::array<std::string, Dulo::numParams>; // the value texts of one patch

// One "key = value" line of a patch, trimmed on both sides, with its line number for error
// messages.
struct Setting
{
    std::string key, value;
    int line;
};

// One "[Name]" block: the name between the brackets, the header's line and its settings in file
// order, "base" lines included.
struct PatchSource
{
    std::string name;
    int line = 0;
    std::vector<Setting> settings;
};

// Three parallel vectors, where index p of each describes the same patch, in patch-list order.
struct Bank
{
    std::vector<std::string> names;
    std::vector<int> lines;
    std::vector<Row> rows;
};

// Collects errors instead of stopping, so one run reports every problem; main writes nothing when
// errors is above zero.
struct Report
{
    std::string file;
    int errors = 0;

    void error (int line, const std::string& patch, const std::string& message)
    {
        // Settings outside a patch pass an empty patch name, and the "[...] " prefix is then left
        // out.
        std::cerr << file << ":" << line << ": " << (patch.empty() ? "" : "[" + patch + "] ") << message << "\n";
        ++errors;
    }
};

int paramIndex (const char* name)
{
    // A negative index means no such name, which jassert catches only in debug builds. Every name
    // passed here is a fixed literal that is expected to exist.
    const int index = Dulo::require (name);
    jassert (index >= 0);
    return index;
}

const Dulo::ParamDef& def (int index) { return Dulo::paramDefs[(size_t) index]; }

std::string trim (const std::string& s)
{
    // Carriage returns count as blanks, so a patch list with CRLF line ends reads like one with
    // LF.
    const auto first = s.find_first_not_of (" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of (" \t\r");
    return s.substr (first, last - first + 1);
}

//==============================================================================
// Numbers: an optional "-", digits without a superfluous leading zero, and a
// fraction of 1 to 5 digits not ending in 0; at most 7 significant digits.

bool isPlainDecimal (const std::string& t)
{
    // Example checks: "0.5" and "-12" pass; "05", ".5", "1.50", "1." and "-0" fail. The fraction
    // check uses t.back(), which is only the last fraction digit when nothing follows the digits,
    // and that case is then settled by the check on i just below.
    size_t i = t.empty() || t[0] != '-' ? 0 : 1;
    const size_t intStart = i;
    while (i < t.size() && std::isdigit ((unsigned char) t[i]))
        ++i;
    const size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && t[intStart] == '0'))
        return false;
    size_t fracDigits = 0;
    if (i < t.size() && t[i] == '.')
    {
        for (++i; i < t.size() && std::isdigit ((unsigned char) t[i]); ++i)
            ++fracDigits;
        if (fracDigits == 0 || fracDigits > (size_t) maxFractionDigits || t.back() == '0')
            return false;
    }
    if (i != t.size() || t == "-0")
        return false;

    // Zeros before the first nonzero digit do not count, so "0.00012" has 2 significant digits and
    // "10.05" has 4.
    int significant = 0;
    bool leading = true;
    for (char c : t)
        if (std::isdigit ((unsigned char) c) && ! (leading && c == '0'))
        {
            leading = false;
            ++significant;
        }
    return significant <= maxSignificantDigits;
}

// Also accepts what a designer may type: "+", trailing zeros, ".5".
std::optional<double> readNumber (const std::string& t)
{
    // The character filter rejects things strtod would otherwise accept, such as "inf", "nan",
    // "1e3" or hex. A lone "+" or "." gets past the filter but parses no characters, so the end
    // check rejects it.
    if (t.empty() || t.find_first_not_of ("+-.0123456789") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod (t.c_str(), &end);
    if (end != t.c_str() + t.size() || ! std::isfinite (v))
        return std::nullopt;
    return v;
}

// The shortest plain decimal of v with at most 5 fraction digits and 7
// significant digits in all.
std::string formatNumber (double v)
{
    const double a = std::abs (v);
    // The integer digit count leaves room for fraction digits. For 123.456789 that is 3 integer
    // digits, so min(5, 7 - 3) = 4 fraction digits and "123.4568". For 0.5 it is 0 integer digits,
    // so 5 fraction digits, giving "0.50000", which is trimmed to "0.5".
    const int intDigits = a < 1.0 ? 0 : (int) std::floor (std::log10 (a)) + 1;
    const int fraction = std::max (0, std::min (maxFractionDigits, maxSignificantDigits - intDigits));
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", fraction, v);
    std::string s (buffer);
    if (s.find ('.') != std::string::npos)
    {
        s.erase (s.find_last_not_of ('0') + 1);
        if (s.back() == '.')
            s.pop_back();
    }
    // A small negative value such as -0.000001 prints as "-0.00000" and trims to "-0". It is
    // mapped to "0" so that isPlainDecimal, which rejects "-0", accepts it.
    return s == "-0" ? "0" : s;
}

// The check is done in single precision, matching the float bounds of ParamDef and the float the
// render path feeds the plug-in.
float asFloat (const std::string& text) { return (float) std::strtod (text.c_str(), nullptr); }

bool inRange (int index, const std::string& text)
{
    const float v = asFloat (text);
    return v >= def (index).min && v <= def (index).max;
}

bool isChoiceValue (int index, const std::string& text)
{
    // The comparison is made on canonical texts, so "2" matches a choice value of 2.0, while "2.0"
    // never does.
    for (float value : Dulo::choices()[(size_t) index].values)
        if (formatNumber (value) == text)
            return true;
    return false;
}

//==============================================================================
// Key ranges: floor(value * 12.8) in single precision is the MIDI key.

std::optional<int> noteKey (const std::string& t)
{
    static const std::map<char, int> steps { { 'C', 0 }, { 'D', 2 }, { 'E', 4 }, { 'F', 5 }, { 'G', 7 }, { 'A', 9 }, { 'B', 11 } };
    // The note letter is read case-insensitively, but the flat sign is a lowercase b only, so
    // "bb3" is B flat 3.
    if (t.size() < 2 || steps.count ((char) std::toupper ((unsigned char) t[0])) == 0)
        return std::nullopt;
    int key = steps.at ((char) std::toupper ((unsigned char) t[0]));
    size_t i = 1;
    if (t[i] == '#' || t[i] == 'b')
        key += t[i++] == '#' ? 1 : -1;
    const auto octave = readNumber (t.substr (i));
    if (! octave || *octave != std::floor (*octave))
        return std::nullopt;
    // Octave -1 starts at key 0. For "C4" that is 0 + 12 * 5 = 60, for "C#4" it is 61, and "Cb-1"
    // comes to -1 and is rejected. An octave written as "4.0" is accepted, while "4.5" is not.
    key += 12 * ((int) *octave + 1);
    if (key < 0 || key > 127)
        return std::nullopt;
    return key;
}

// The middle of the key's span on the range scale: floor (value * 12.8)
// gives the key back, the half-key margin being far wider than what five
// decimals lose.
std::string rangeValueForKey (int key)
{
    // Example: key 60 gives 60.5 / 12.8, about 4.7266, printed to five decimals. That times 12.8
    // is still about 60.5, so the floor is 60.
    return formatNumber ((key + 0.5) / 12.8);
}

bool isRangeParam (int index)
{
    // The set is built once, on the first call.
    static const std::set<int> ranges { paramIndex ("Osc1LowerRange"), paramIndex ("Osc1UpperRange"),
                                        paramIndex ("Osc2LowerRange"), paramIndex ("Osc2UpperRange") };
    return ranges.count (index) > 0;
}

//==============================================================================
// The role-less columns, derived from the others.

struct Derived
{
    int wave1 = paramIndex ("Osc1Wave1");
    // Osc1WaveType value w puts "1" in column wave1 + w. For example, w = 3 marks Osc1Wave4. A
    // wave type outside 0..10 leaves all eleven columns at "0".
    int waveCount = 11;
    int waveType = paramIndex ("Osc1WaveType");
    int spare = paramIndex ("Osc1spare");
    // keyboard-range column and the range column it repeats
    std::array<std::pair<int, int>, 4> ranges { { { paramIndex ("Osc1LowerKeyboardRange"), paramIndex ("Osc1LowerRange") },
                                                  { paramIndex ("Osc1UpperKeyboardRange"), paramIndex ("Osc1UpperRange") },
                                                  { paramIndex ("Osc2LowerKeyboardRange"), paramIndex ("Osc2LowerRange") },
                                                  { paramIndex ("Osc2UpperKeyboardRange"), paramIndex ("Osc2UpperRange") } } };

    bool isDerived (int index) const
    {
        if (index == spare || (index >= wave1 && index < wave1 + waveCount))
            return true;
        for (const auto& r : ranges)
            if (r.first == index)
                return true;
        return false;
    }

    Row apply (Row row) const
    {
        // The keyboard-range columns copy the range texts exactly, so they inherit the note-name
        // conversion done for the range parameters.
        for (const auto& r : ranges)
            row[(size_t) r.first] = row[(size_t) r.second];
        row[(size_t) spare] = "0";
        const int wave = (int) asFloat (row[(size_t) waveType]);
        for (int j = 0; j < waveCount; ++j)
            row[(size_t) (wave1 + j)] = j == wave ? "1" : "0";
        return row;
    }
};

const Derived& derived()
{
    // The object is built on first use, and its paramIndex lookups run then.
    static const Derived d;
    return d;
}

Row defaultRow()
{
    Row row;
    // Defaults pass through formatNumber so they obey the same number rules as typed values.
    // Derived columns are filled in only later, by Derived::apply.
    for (int i = 0; i < Dulo::numParams; ++i)
        row[(size_t) i] = formatNumber (def (i).defaultValue);
    return row;
}

//==============================================================================
// Reading the patch list.

std::vector<PatchSource> readPatchList (std::istream& in, Report& report)
{
    std::vector<PatchSource> patches;
    std::string raw;
    for (int line = 1; std::getline (in, raw); ++line)
    {
        // Everything from the first '#' on is dropped, so a patch name cannot contain '#'.
        const auto text = trim (raw.substr (0, raw.find ('#')));
        if (text.empty())
            continue;
        if (text.front() == '[')
        {
            const auto close = text.rfind (']');
            // The header must end in ']'. Text after the closing bracket gives an error, and the
            // following settings then go to the previous patch, if there is one.
            if (close == std::string::npos || close != text.size() - 1)
            {
                report.error (line, {}, "a patch header is \"[Name]\"");
                continue;
            }
            // The name keeps inner blanks and may be empty. Both cases are judged later by
            // checkName, not here.
            patches.push_back ({ text.substr (1, close - 1), line, {} });
            continue;
        }
        const auto equals = text.find ('=');
        if (equals == std::string::npos)
            report.error (line, {}, "expected \"Parameter = value\"");
        else if (patches.empty())
            report.error (line, {}, "a setting before the first patch header");
        else
            patches.back().settings.push_back ({ trim (text.substr (0, equals)), trim (text.substr (equals + 1)), line });
    }
    return patches;
}

//==============================================================================
// Resolving a patch's settings into value texts.

struct Resolver
{
    Report& report;
    const PatchSource& patch;
    Row row;
    // Duplicates are tracked per patch only, since each patch gets a fresh Resolver. Values
    // inherited from the start row never count as set.
    std::map<int, int> setOnLine; // parameter index to the line that set it

    void set (int index, const std::string& text, int line)
    {
        const auto [it, fresh] = setOnLine.emplace (index, line);
        // A repeated parameter is reported, yet the later text still replaces the earlier one, so
        // later checks see the last value.
        if (! fresh)
            report.error (line, patch.name, std::string (def (index).name) + " is already set on line " + std::to_string (it->second));
        row[(size_t) index] = text;
    }

    std::optional<std::string> choiceValue (int index, const std::string& text) const
    {
        const auto& choice = Dulo::choices()[(size_t) index];
        // Labels are tried before numbers and match case-insensitively. A number is accepted only
        // if its canonical text equals one of the choice values.
        for (int j = 0; j < choice.labels.size(); ++j)
            if (choice.labels[j].equalsIgnoreCase (juce::String (text)))
                return formatNumber (choice.values[(size_t) j]);
        const auto number = readNumber (text);
        if (number && isChoiceValue (index, formatNumber (*number)))
            return formatNumber (*number);
        return std::nullopt;
    }

    std::optional<std::string> numberValue (int index, const std::string& text, int line) const
    {
        // Note names are tried first for the four range parameters only. Anything that is not a
        // note falls through to plain numbers.
        if (isRangeParam (index))
            if (const auto key = noteKey (text))
                return rangeValueForKey (*key);

        const auto number = readNumber (text);
        if (! number)
        {
            report.error (line, patch.name, "\"" + text + "\" is not a number");
            return std::nullopt;
        }
        const auto canonical = formatNumber (*number);
        // The canonical text has to read back as the same double. "1.50" and ".5" pass, while
        // "0.123456" gives "0.12346" and is rejected instead of being rounded silently.
        if (std::strtod (canonical.c_str(), nullptr) != *number)
        {
            report.error (line, patch.name, text + " has more digits than the bank keeps (" + canonical + ")");
            return std::nullopt;
        }
        if (! inRange (index, canonical))
        {
            // clang-format off
            report.error (line, patch.name, std::string (def (index).name) + " = " + text + " lies outside "
                                                + formatNumber (def (index).min) + " .. " + formatNumber (def (index).max));
            // clang-format on
            return std::nullopt;
        }
        return canonical;
    }

    void setParameter (int index, const std::string& text, int line)
    {
        // Derived columns are refused here, because resolveBank's final Derived::apply would
        // overwrite them anyway.
        if (derived().isDerived (index))
        {
            report.error (line, patch.name, std::string (def (index).name) + " is derived from the other columns");
            return;
        }
        if (Dulo::isChoice (def (index)))
        {
            // clang-format off
            if (const auto value = choiceValue (index, text))
                set (index, *value, line);
            else
                report.error (line, patch.name, "\"" + text + "\" is no choice of " + def (index).name + " ("
                                                    + Dulo::choices()[(size_t) index].labels.joinIntoString (", ").toStdString()
                                                    + ")");
            // clang-format on
            return;
        }
        if (const auto value = numberValue (index, text, line))
            set (index, *value, line);
    }

    void setKeys (const char* engine, const std::string& text, int line)
    {
        const int lower = paramIndex ((std::string (engine) + "LowerRange").c_str());
        const int upper = paramIndex ((std::string (engine) + "UpperRange").c_str());
        // "off" puts the lower bound at the scale's top (10) and the upper bound at 0, the reverse
        // of "all". Each goes through set, so a direct Osc1LowerRange line in the same patch is
        // reported as a duplicate.
        if (text == "off")
        {
            set (lower, "10", line);
            set (upper, "0", line);
            return;
        }
        if (text == "all")
        {
            set (lower, "0", line);
            set (upper, "10", line);
            return;
        }
        const auto dots = text.find ("..");
        const auto from = dots == std::string::npos ? std::nullopt : noteKey (trim (text.substr (0, dots)));
        const auto to = dots == std::string::npos ? std::nullopt : noteKey (trim (text.substr (dots + 2)));
        // The low note may equal the high note. "C2..B3" sets keys 36 and 59.
        if (! from || ! to || *from > *to)
        {
            report.error (line, patch.name, "a key range is off, all or <low note>..<high note>, e.g. C2..B3");
            return;
        }
        set (lower, rangeValueForKey (*from), line);
        set (upper, rangeValueForKey (*to), line);
    }

    void setGates (int arp, const std::string& text, int line)
    {
        if (text.size() != (size_t) gateCount || text.find_first_not_of ("x.") != std::string::npos)
        {
            report.error (line, patch.name, "a gate pattern is 16 characters, x open and . closed");
            return;
        }
        for (int g = 0; g < gateCount; ++g)
        {
            const auto name = "Arpeg" + std::to_string (arp) + "GatePosition" + std::to_string (g + 1);
            // Open and closed are the texts "10" and "0". Pattern "x...x..." opens positions 1 and
            // 5.
            set (paramIndex (name.c_str()), text[(size_t) g] == 'x' ? "10" : "0", line);
        }
    }

    void apply (const Setting& s)
    {
        // The shorthand names are checked before real parameter names, so they hide any parameter
        // spelled the same way.
        if (s.key == "TavoKeys" || s.key == "PluckKeys")
            setKeys (s.key == "TavoKeys" ? "Osc1" : "Osc2", s.value, s.line);
        else if (s.key == "Arpeg1Gates" || s.key == "Arpeg2Gates")
            setGates (s.key[5] - '0', s.value, s.line);
        else if (const int index = Dulo::require (juce::String (s.key)); index >= 0)
            setParameter (index, s.value, s.line);
        else
            report.error (s.line, patch.name, "no parameter is named \"" + s.key + "\"");
    }
};

Bank resolveBank (const std::vector<PatchSource>& sources, Report& report)
{
    Bank bank;
    std::map<std::string, size_t> byName;
    for (const auto& source : sources)
    {
        // Every patch after the first starts from the first patch's finished row, not from the raw
        // defaults.
        Resolver resolver { report, source, bank.rows.empty() ? defaultRow() : bank.rows.front(), {} };
        for (const auto& s : source.settings)
        {
            // Base lines are handled before all other settings, whatever their place in the block,
            // so settings always apply on top of the base. With several base lines the last one
            // found wins.
            if (s.key != "base")
                continue;
            // Only earlier patches are in byName, so a base naming the patch itself or a later one
            // is an error. When a name occurs twice, emplace keeps the first, and base refers to
            // that one.
            if (const auto found = byName.find (s.value); found != byName.end())
                resolver.row = bank.rows[found->second];
            else
                report.error (s.line, source.name, "base \"" + s.value + "\" is no earlier patch");
        }
        for (const auto& s : source.settings)
            if (s.key != "base")
                resolver.apply (s);

        byName.emplace (source.name, bank.rows.size());
        bank.names.push_back (source.name);
        bank.lines.push_back (source.line);
        // Derived columns are recomputed from the resolved row here, so a base patch's derived
        // values never carry over stale.
        bank.rows.push_back (derived().apply (resolver.row));
    }
    return bank;
}

//==============================================================================
// The rules of the bank text, checked on the finished texts.

void checkName (const Bank& bank, size_t p, std::set<std::string>& seen, Report& report)
{
    const auto& name = bank.names[p];
    const int line = bank.lines[p];
    // Each broken rule is reported separately, so one name may produce several errors.
    if ((int) name.size() < minNameLength || (int) name.size() > maxNameLength)
        report.error (line, name, "a name holds 6 to 24 characters, not " + std::to_string (name.size()));
    if (name.find (',') != std::string::npos)
        report.error (line, name, "a name holds no comma");
    if (! name.empty() && (name.front() == ' ' || name.back() == ' '))
        report.error (line, name, "a name neither starts nor ends with a blank");
    // The loop stops after the first non-printable byte, giving one error per name.
    for (unsigned char c : name)
        if (c < 32 || c > 126)
        {
            report.error (line, name, "a name holds printable ASCII characters only");
            break;
        }
    // The names seen are shared across the whole bank, and the second occurrence is the one
    // reported.
    if (! seen.insert (name).second)
        report.error (line, name, "the name is used twice");
}

void checkValues (const Bank& bank, size_t p, Report& report)
{
    const auto& row = bank.rows[p];
    const auto& name = bank.names[p];
    const int line = bank.lines[p];
    for (int i = 0; i < Dulo::numParams; ++i)
    {
        const auto& text = row[(size_t) i];
        const std::string where = std::string (def (i).name) + " = " + text;
        if (! isPlainDecimal (text))
            report.error (line, name, where + " is no plain decimal");
        else if (Dulo::isChoice (def (i)) ? ! isChoiceValue (i, text) : ! inRange (i, text))
            report.error (line, name, where + (Dulo::isChoice (def (i)) ? " is no choice value" : " is out of range"));
    }
    // The derived columns are recomputed from the finished row and compared, so they are checked
    // against their source columns too.
    if (derived().apply (row) != row)
        report.error (line, name, "the role-less columns do not follow the columns they derive from");
}

void checkBank (const Bank& bank, Report& report)
{
    if (bank.rows.size() != (size_t) bankSize)
        report.error (bank.lines.empty() ? 1 : bank.lines.back(), {},
                      "the bank holds 128 patches, not " + std::to_string (bank.rows.size()));
    // The first patch is compared with the derived defaults. Any setting in it that changes a
    // value fails, while one that restates a default passes.
    if (! bank.rows.empty() && bank.rows.front() != derived().apply (defaultRow()))
        report.error (bank.lines.front(), bank.names.front(), "the first patch holds exactly the defaults");

    std::set<std::string> seen;
    for (size_t p = 0; p < bank.rows.size(); ++p)
    {
        checkName (bank, p, seen, report);
        checkValues (bank, p, report);
    }
}

std::string bankText (const Bank& bank)
{
    std::string text;
    for (size_t p = 0; p < bank.rows.size(); ++p)
    {
        // Each line is the name followed by one column per parameter, comma-separated. Because
        // names hold no comma, the columns stay aligned.
        text += bank.names[p];
        for (const auto& value : bank.rows[p])
            text += "," + value;
        text += "\n";
    }
    return text;
}

//==============================================================================
// Audition.

// A phrase that shows a patch's range: a legato melody, a held spread chord
// (long enough for an arpeggio), a bass line, a high note and the tail.
std::vector<Dulo::PhraseNote> auditionPhrase()
{
    // clang-format off
    return { { 0.0, 0.45, 60 },  { 0.4, 0.5, 64 },   { 0.85, 0.5, 67 },  { 1.3, 1.0, 72 },
             { 2.6, 3.0, 48, 0.7f }, { 2.6, 3.0, 55, 0.7f }, { 2.6, 3.0, 64, 0.7f }, { 2.6, 3.0, 71, 0.7f },
             { 6.0, 0.4, 36, 0.9f }, { 6.5, 0.4, 43, 0.9f }, { 7.0, 0.4, 38, 0.9f }, { 7.5, 0.8, 36, 0.9f },
             { 8.6, 1.0, 84, 1.0f } };
    // clang-format on
}

int renderPatch (const Bank& bank, int number, const char* outPath)
{
    // std::atoi turns a non-numeric argument into 0, which fails here. The exit code 2 matches the
    // one usage returns.
    if (number < 1 || number > (int) bank.rows.size())
    {
        std::cerr << "no patch number " << number << "\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInit;
    DuloProcessor processor;
    const Dulo::PhrasePlayer player;
    player.prepare (processor);
    const auto& row = bank.rows[(size_t) (number - 1)];
    for (int i = 0; i < Dulo::numParams; ++i)
        if (auto* param = processor.parameterById (def (i).id))
            param->setValueNotifyingHost (param->convertTo0to1 (Dulo::bankToParam (i, asFloat (row[(size_t) i]))));
    processor.setOutputTrim (1.0f);

    const auto audio = player.play (processor, auditionPhrase(), 12.0);
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (outPath));
    if (! player.writeWav (file, audio))
    {
        std::cerr << "failed to write " << file.getFullPathName() << "\n";
        return 1;
    }
    const float peak = std::max (audio.getMagnitude (0, 0, audio.getNumSamples()),
                                 audio.getMagnitude (1, 0, audio.getNumSamples()));
    // clang-format off
    const float rms = std::sqrt (0.5f * (std::pow (audio.getRMSLevel (0, 0, audio.getNumSamples()), 2.0f)
                                         + std::pow (audio.getRMSLevel (1, 0, audio.getNumSamples()), 2.0f)));
    // clang-format on
    std::cout << number << " " << bank.names[(size_t) (number - 1)] << ": peak " << peak << " rms " << rms << "\n";
    return 0;
}

int usage()
{
    std::cerr << "usage: dulo_factory <patches.txt> <factory.csv>\n"
                 "       dulo_factory <patches.txt> --render <patch number> <out.wav>\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    // Rendering needs exactly four arguments, and the bank file needs exactly two. Any other count
    // prints the usage.
    const bool render = argc == 5 && std::string (argv[2]) == "--render";
    if (argc != 3 && ! render)
        return usage();

    std::ifstream in (argv[1]);
    if (! in)
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    Report report { argv[1] };
    const auto bank = resolveBank (readPatchList (in, report), report);
    checkBank (bank, report);
    // Errors from reading, resolving and checking all add to one count. Even rendering a single
    // patch requires the whole bank to pass.
    if (report.errors > 0)
    {
        std::cerr << report.errors << " error(s); nothing written\n";
        return 1;
    }

    if (render)
        return renderPatch (bank, std::atoi (argv[3]), argv[4]);

    const auto text = bankText (bank);
    // Binary mode keeps the "\n" line ends unchanged on every platform, and flush is where a
    // failed write shows up.
    std::ofstream out (argv[2], std::ios::binary);
    out << text;
    if (! out.flush())
    {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cout << "wrote " << argv[2] << ": " << bank.rows.size() << " patches, " << text.size() << " bytes\n";
    return 0;
}
