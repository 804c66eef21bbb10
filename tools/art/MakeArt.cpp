// Draws the editor's six images and writes them as PNG files:
//   dulo_art <assets folder>
// writes background.png, knob.png, bar.png, toggle.png, button.png and
// keys.png. The background follows the control layout table: a framed section
// per group of controls with its title, a caption at every control and the
// white-framed boxes that the list controls and the wave display sit in.
// Text uses the Liberation Sans fonts (package fonts-liberation).
//
// The files hold 8-bit RGBA pixels, not interlaced, in the header, data and
// end chunks only, and each is padded to its fixed length (listed in main),
// which the art must not outgrow.
#include "Params.h"
#include "PluginEditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
//==============================================================================
// PNG writer. Each row takes the filter (none, sub, up, average, Paeth) that
// leaves the smallest sum of absolute byte values, or one filter for all rows,
// whichever compresses smaller. The zlib stream is then brought to the wanted
// file size with empty stored blocks after its header (5 bytes each) and by
// spreading it over further IDAT chunks (12 bytes each).
namespace PngWriter
{
uint32_t crc32 (const uint8_t* data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putWord (std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((uint8_t) (v >> shift));
}

void putChunk (std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size)
{
    putWord (out, (uint32_t) size);
    const auto start = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data, data + size);
    putWord (out, crc32 (out.data() + start, size + 4));
}

// Straight (not premultiplied) RGBA bytes, row after row.
std::vector<uint8_t> rgbaPixels (const juce::Image& image)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    std::vector<uint8_t> pixels;
    pixels.reserve ((size_t) (image.getWidth() * image.getHeight() * 4));
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = bitmap.getPixelColour (x, y);
            pixels.insert (pixels.end(), { c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha() });
        }
    return pixels;
}

int paeth (int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// The filtered rows, each led by its filter type; filter -1 picks per row.
std::vector<uint8_t> filterRows (const std::vector<uint8_t>& pixels, int width, int height, int filter)
{
    const size_t stride = (size_t) width * 4;
    std::vector<uint8_t> out, row (stride);
    const std::vector<uint8_t> zeros (stride, 0);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* cur = pixels.data() + (size_t) y * stride;
        const uint8_t* up = y > 0 ? cur - stride : zeros.data();
        int bestType = 0;
        long bestCost = -1;
        std::vector<uint8_t> best;
        for (int type = 0; type < 5; ++type)
        {
            if (filter >= 0 && type != filter)
                continue;
            long cost = 0;
            for (size_t i = 0; i < stride; ++i)
            {
                const int a = i >= 4 ? cur[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
                const int predicted = type == 0 ? 0 : type == 1 ? a
                                                  : type == 2   ? b
                                                  : type == 3   ? (a + b) / 2
                                                                : paeth (a, b, c);
                row[i] = (uint8_t) (cur[i] - predicted);
                cost += std::abs ((int) (int8_t) row[i]);
            }
            if (bestCost < 0 || cost < bestCost)
            {
                bestCost = cost;
                bestType = type;
                best = row;
            }
        }
        out.push_back ((uint8_t) bestType);
        out.insert (out.end(), best.begin(), best.end());
    }
    return out;
}

std::vector<uint8_t> zlib (const std::vector<uint8_t>& data)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream z (out, 9);
        z.write (data.data(), data.size());
    }
    const auto* bytes = static_cast<const uint8_t*> (out.getData());
    return { bytes, bytes + out.getDataSize() };
}

// The compressed pixel data for each choice of filters, smallest first.
std::vector<std::vector<uint8_t>> compressedData (const juce::Image& image)
{
    const auto pixels = rgbaPixels (image);
    std::vector<std::vector<uint8_t>> streams;
    for (int filter = -1; filter < 5; ++filter)
        streams.push_back (zlib (filterRows (pixels, image.getWidth(), image.getHeight(), filter)));
    std::sort (streams.begin(), streams.end(), [] (const auto& a, const auto& b) { return a.size() < b.size(); });
    return streams;
}

constexpr size_t fixedBytes = 8 + 25 + 12 + 12; // signature, IHDR, one IDAT's frame, IEND
constexpr uint8_t emptyStoredBlock[] = { 0x00, 0x00, 0x00, 0xff, 0xff };
constexpr size_t maxExtraChunks = 4; // 12 k mod 5 covers every residue by k = 4

// The padding of `spare` bytes as (empty stored blocks, extra IDAT chunks).
std::optional<std::pair<size_t, size_t>> padding (long spare)
{
    for (size_t chunks = 0; chunks <= maxExtraChunks; ++chunks)
    {
        const long rest = spare - 12 * (long) chunks;
        if (rest >= 0 && rest % 5 == 0)
            return std::make_pair ((size_t) rest / 5, chunks);
    }
    return std::nullopt;
}

// The PNG file of the image, exactly fileSize bytes long; nothing when even
// its smallest data does not fit.
std::optional<std::vector<uint8_t>> encode (const juce::Image& image, size_t fileSize)
{
    for (const auto& data : compressedData (image))
    {
        const auto pad = padding ((long) fileSize - (long) (data.size() + fixedBytes));
        if (! pad)
            continue;

        std::vector<uint8_t> stream (data.begin(), data.begin() + 2); // the zlib header
        for (size_t i = 0; i < pad->first; ++i)
            stream.insert (stream.end(), std::begin (emptyStoredBlock), std::end (emptyStoredBlock));
        stream.insert (stream.end(), data.begin() + 2, data.end());

        std::vector<uint8_t> file { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        std::vector<uint8_t> header;
        putWord (header, (uint32_t) image.getWidth());
        putWord (header, (uint32_t) image.getHeight());
        header.insert (header.end(), { 8, 6, 0, 0, 0 }); // 8-bit RGBA, deflate, adaptive filters, not interlaced
        putChunk (file, "IHDR", header.data(), header.size());

        const size_t parts = pad->second + 1;
        for (size_t k = 0; k < parts; ++k)
        {
            const size_t from = stream.size() * k / parts, to = stream.size() * (k + 1) / parts;
            putChunk (file, "IDAT", stream.data() + from, to - from);
        }
        putChunk (file, "IEND", nullptr, 0);
        return file;
    }
    return std::nullopt;
}

// The shortest file the image could have, for reporting.
size_t shortestFile (const juce::Image& image)
{
    return compressedData (image).front().size() + fixedBytes;
}
} // namespace PngWriter

//==============================================================================
// Palette and fonts shared by the pictures.
const juce::Colour accent { 0xfff2a33a };      // lit arcs, lit fader track
const juce::Colour accentLight { 0xffffc46a }; // lit switch faces
const juce::Colour pointer { 0xfff0f0f0 };
const juce::Colour groove { 0xff121214 };

juce::Typeface::Ptr loadTypeface (const char* file)
{
    juce::MemoryBlock data;
    if (! juce::File ("/usr/share/fonts/truetype/liberation").getChildFile (file).loadFileAsData (data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

struct Fonts
{
    juce::Typeface::Ptr bold = loadTypeface ("LiberationSans-Bold.ttf");
    juce::Typeface::Ptr narrow = loadTypeface ("LiberationSansNarrow-Bold.ttf");

    bool loaded() const { return bold != nullptr && narrow != nullptr; }
    juce::Font title() const { return juce::Font (bold).withHeight (13.5f).withExtraKerningFactor (0.05f); }
    juce::Font caption() const { return juce::Font (narrow).withHeight (10.0f).withExtraKerningFactor (0.01f); }
    juce::Font waveName() const { return juce::Font (narrow).withHeight (9.5f).withExtraKerningFactor (0.01f); }
    juce::Font logo() const { return juce::Font (bold).withHeight (36.0f).withExtraKerningFactor (0.06f); }
    juce::Font tagline() const { return juce::Font (narrow).withHeight (9.5f).withExtraKerningFactor (0.18f); }
};

juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

//==============================================================================
// Knob: 61 frames of 40 x 40. Frame f turns the pointer f / 60 of a full turn
// clockwise from straight down; the lit arc runs from the bottom to the pointer.
constexpr int knobFrames = 61, knobSize = 40;

void drawKnobFrame (juce::Graphics& g, int frame)
{
    const float c = knobSize * 0.5f;
    const float turn = juce::MathConstants<float>::twoPi * (float) frame / (float) (knobFrames - 1);
    const auto down = juce::MathConstants<float>::pi; // JUCE's arcs count clockwise from 12 o'clock

    juce::Path ring;
    ring.addCentredArc (c, c, 17.5f, 17.5f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    g.setColour (groove);
    g.strokePath (ring, juce::PathStrokeType (3.0f));
    if (frame > 0)
    {
        juce::Path arc;
        arc.addCentredArc (c, c, 17.5f, 17.5f, 0.0f, down, down + turn, true);
        g.setColour (accent);
        g.strokePath (arc, juce::PathStrokeType (3.0f));
    }

    const auto disc = juce::Rectangle<float> (2 * 14.0f, 2 * 14.0f).withCentre ({ c, c });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff505157), disc.getY(), juce::Colour (0xff1e1f22), disc.getBottom()));
    g.fillEllipse (disc);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff7a7b82), disc.getY(), juce::Colour (0xff141416), disc.getBottom()));
    g.drawEllipse (disc.reduced (0.5f), 1.0f);

    const juce::Point<float> direction { -std::sin (turn), std::cos (turn) };
    juce::Path line;
    line.startNewSubPath (juce::Point<float> (c, c) + direction * 4.5f);
    line.lineTo (juce::Point<float> (c, c) + direction * 12.0f);
    g.setColour (pointer);
    g.strokePath (line, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Image drawKnob()
{
    auto image = blank (knobSize, knobSize * knobFrames);
    juce::Graphics g (image);
    for (int f = 0; f < knobFrames; ++f)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, f * knobSize);
        g.reduceClipRegion (0, 0, knobSize, knobSize);
        drawKnobFrame (g, f);
    }
    return image;
}

//==============================================================================
// Fader: 61 frames of 24 x 64. A slot with scale ticks; the cap, 20 x 9 on
// whole pixels, rises from the bottom (frame 0) to the top (frame 60), the
// slot lit below it.
constexpr int barFrames = 61, barWidth = 24, barHeight = 64;

void drawBarFrame (juce::Graphics& g, int frame)
{
    const int capTop = 54 - juce::roundToInt (53.0 * frame / (barFrames - 1));
    const int capCentre = capTop + 4;

    g.setColour (juce::Colour (0xff55575d));
    for (int y = 6; y <= 58; y += 4)
    {
        const int length = (y - 6) % 26 == 0 ? 4 : 2;
        g.fillRect (6 - length, y, length, 1);
        g.fillRect (18, y, length, 1);
    }

    g.setColour (groove);
    g.fillRect (10, 4, 4, 57);
    g.setColour (juce::Colour (0xff3c3d42));
    g.fillRect (14, 4, 1, 57);
    g.setColour (accent);
    g.fillRect (11, capCentre, 2, 60 - capCentre);

    const juce::Rectangle<int> cap (2, capTop, 20, 9);
    g.setColour (juce::Colour (0xff0c0c0d));
    g.fillRect (cap.translated (0, 1));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe2e3e6), (float) cap.getY(), juce::Colour (0xff8d8e94), (float) cap.getBottom()));
    g.fillRect (cap);
    g.setColour (juce::Colour (0xff1b1b1e));
    g.fillRect (3, capCentre, 18, 1);
}

juce::Image drawBar()
{
    auto image = blank (barWidth, barHeight * barFrames);
    juce::Graphics g (image);
    for (int f = 0; f < barFrames; ++f)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, f * barHeight);
        g.reduceClipRegion (0, 0, barWidth, barHeight);
        drawBarFrame (g, f);
    }
    return image;
}

//==============================================================================
// Toggle and button: two frames of width x 15, a dark face in a light grey
// border (frame 0) and the same box with a lit face (frame 1).
juce::Image drawSwitch (int width)
{
    constexpr int height = 15;
    auto image = blank (width, 2 * height);
    juce::Graphics g (image);
    for (int f = 0; f < 2; ++f)
    {
        const juce::Rectangle<int> box (0, f * height, width, height);
        g.setColour (juce::Colour (0xffa4a5ab));
        g.fillRect (box);
        g.setColour (f == 0 ? juce::Colour (0xff1c1d20) : accentLight);
        g.fillRect (box.reduced (1));
        g.setColour (f == 0 ? juce::Colour (0xff0d0d0f) : juce::Colour (0xffffe2a8));
        g.fillRect (box.getX() + 1, box.getY() + 1, width - 2, 1);
    }
    return image;
}

//==============================================================================
// Keyboard picture, 616 x 80 on black: the 75 white keys of MIDI notes 0 to
// 127, 7 pixels wide on an 8-pixel pitch from x = 9, rows 24 to 55, and the
// black keys over their upper part (rows 24 to 43), centred on the gaps.
constexpr int whiteKeys = 75, keysLeft = 9, keyPitch = 8, keysTop = 24, keysBottom = 55;

juce::Image drawKeys()
{
    auto image = juce::Image (juce::Image::ARGB, 616, 80, false);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    for (int i = 0; i < whiteKeys; ++i)
    {
        const int x = keysLeft + keyPitch * i;
        g.setColour (juce::Colour (0xffe6e6e2));
        g.fillRect (x, keysTop, 7, keysBottom - keysTop + 1);
        g.setColour (juce::Colour (0xffb4b4b0));
        g.fillRect (x, keysBottom - 1, 7, 2);
    }
    constexpr bool blackAfter[7] = { true, true, false, true, true, true, false }; // C D E F G A B
    for (int i = 0; i < whiteKeys - 1; ++i)
        if (blackAfter[i % 7])
        {
            const int x = keysLeft + keyPitch * i + 5;
            g.setColour (juce::Colour (0xff1a1a1c));
            g.fillRect (x, keysTop, 5, 20);
            g.setColour (juce::Colour (0xff45464b));
            g.fillRect (x + 1, keysTop + 18, 3, 1);
        }
    return image;
}

//==============================================================================
// Background, 690 x 800: the panel's face in the top 690 rows (framed sections
// with their titles, a caption at every control of the layout table, the
// keyboard's bezel and the button row's strip), a dark gradient below. The
// white-framed boxes (white: red, green and blue at least 231) are drawn
// last and are the only white pixels: the octave, key-track and filter-track
// lists write into them, the wave display draws inside the fifth.
using Dulo::panelSize;
constexpr int backgroundHeight = 800;

const juce::Colour sectionTop { 0xff2f3136 }, sectionBottom { 0xff25272b };
const juce::Colour sectionEdge { 0xff484b52 }, sectionShade { 0xff0c0d0e };
const juce::Colour titleColour { 0xffeaa84a }, captionColour { 0xffaeb0b6 };
const juce::Colour boxInside { 0xff0b0b0c };

struct Frame
{
    juce::Rectangle<int> area;
    const char* title; // drawn at the top left; null for none
};

// clang-format off
const Frame frames[] = {
    { { 4, 2, 426, 127 }, "OSCILLATOR" },   { { 433, 2, 253, 112 }, "GLOBAL" },
    { { 433, 116, 137, 91 }, "FX LEVELS" },
    { { 4, 131, 89, 76 }, "DELAY" },        { { 95, 131, 87, 76 }, "ENS" },
    { { 184, 131, 126, 76 }, "REVERB" },    { { 312, 131, 118, 76 }, "PHASE" },
    { { 4, 209, 149, 132 }, "IMPULSE2" },   { { 155, 209, 248, 132 }, "PRE-FILTER / ENV2" },
    { { 405, 209, 55, 132 }, "VEL2" },      { { 462, 209, 155, 132 }, "HARMONICS2" },
    { { 619, 209, 67, 132 }, "TUNE2" },
    { { 4, 343, 251, 65 }, "VIBRATO2" },    { { 257, 343, 151, 65 }, "TRANSIENT2" },
    { { 410, 343, 276, 65 }, "POST-FILTER2" },
    { { 4, 410, 103, 78 }, "PAN" },         { { 109, 410, 214, 78 }, "REVERB" },
    { { 325, 410, 288, 78 }, "CHORUS" },    { { 615, 410, 71, 78 }, "VOL" },
    { { 4, 490, 337, 69 }, "ARPEGGIATOR 1" }, { { 343, 490, 343, 69 }, "ARPEGGIATOR 2" },
    { { 4, 649, 682, 38 }, nullptr },
};
// clang-format on

// The oscillator frame holds four groups side by side above its wave buttons.
const int groupDividers[] = { 152, 216, 333 };
struct Label
{
    int x, baseline;
    const char* text;
    juce::Justification justification;
};
const Label subTitles[] = { { 159, 14, "NOISE", juce::Justification::left },
                            { 223, 14, "ENVELOPE", juce::Justification::left },
                            { 340, 14, "VIBRATO", juce::Justification::left } };

// Captions that belong to a group of controls rather than to one.
const Label groupCaptions[] = { { 566, 289, "KEY TRACK", juce::Justification::horizontallyCentred },
                                { 566, 365, "KEY TRACK", juce::Justification::horizontallyCentred },
                                { 88, 249, "WAVE", juce::Justification::horizontallyCentred },
                                { 57, 526, "GATE 1", juce::Justification::right },
                                { 389, 526, "GATE 2", juce::Justification::right },
                                { 31, 568, "TAVO", juce::Justification::right }, // the key-range bars
                                { 31, 627, "PLUCK", juce::Justification::right } };

// The printed boxes: where each list finds its box, and the wave display's.
struct Box
{
    const char* param; // the list's parameter; null for the wave display's box
    juce::Rectangle<int> area;
};
const Box boxes[] = { { "Osc1Octave", { 15, 51, 40, 17 } },
                      { "Osc2HarmonicsKeyTrackReverse", { 546, 291, 40, 17 } },
                      { "Osc2HarmonicsKeyTrackShape", { 546, 307, 40, 17 } },
                      { "Osc2PostFltTrackShape", { 546, 367, 40, 17 } },
                      { nullptr, { 15, 72, 40, 26 } } };

enum class Place
{
    above,
    below,
    left,
    right,
    aboveLeft
};

struct Caption
{
    const char* param;
    const char* text;
    Place place;
};

// clang-format off
const Caption captions[] = {
    // oscillator, noise, envelope, vibrato, global
    { "Osc1Octave", "OCTAVE", Place::above }, { "Osc1DetuneWidth", "WIDTH", Place::above },
    { "Osc1WaveMovement", "MOVE", Place::above }, { "Osc1DetuneAmt", "DETUNE", Place::above },
    { "Osc1NoiseTone", "TONE", Place::above }, { "Osc1NoiseAmt", "LEVEL", Place::above },
    { "Osc1Attack", "ATT", Place::above }, { "Osc1Decay", "DEC", Place::above },
    { "Osc1Sustain", "SUS", Place::above }, { "Osc1Release", "REL", Place::above },
    { "Osc1VibDelay", "DELAY", Place::above }, { "Osc1VibRate", "RATE", Place::above },
    { "Osc1VibAmt", "DEPTH", Place::above },
    { "Osc1Velocity", "VELOCITY", Place::above }, { "Osc1Volume", "VOLUME", Place::below },
    { "Osc1MonophonicPortamento", "GLIDE", Place::above }, { "Osc1BendRange", "BEND", Place::above },
    { "Osc1MonoPoly", "MONO", Place::above }, { "Osc1MonoRetrigger", "RETRIG", Place::above },
    { "Osc1Hipass", "HPF", Place::right }, { "Osc1Lowpass", "LPF", Place::right },
    // delay, ensemble, reverb, phaser, effect levels
    { "Osc1EchoDelay", "TIME", Place::below }, { "Osc1EchoRepeat", "REPEAT", Place::below },
    { "Osc1EnsembleRate1", "RATE 1", Place::below }, { "Osc1EnsembleRate2", "RATE 2", Place::below },
    { "Osc1RvbSize", "SIZE", Place::below }, { "Osc1RvbWidth", "WIDTH", Place::below },
    { "Osc1Rvb-Damp", "DAMP", Place::below }, { "Osc1PhaseRate", "RATE", Place::below },
    { "Osc1PhaseModAmt", "DEPTH", Place::below }, { "Osc1PhaseWidth", "WIDTH", Place::below },
    { "Osc1PhaseAmt", "PHS", Place::below }, { "Osc1RvbAmt", "RVB", Place::below },
    { "Osc1EnsembleAmt", "ENS", Place::below }, { "Osc1EchoAmt", "DLY", Place::below },
    // impulse, pre-filter and envelope, velocity, harmonics, tuning
    { "Osc2AliasAmt", "ALIAS", Place::above }, { "Osc2BasePitch", "PITCH", Place::above },
    { "Osc2NoteSwell", "SWELL", Place::above }, { "Osc2BendRange", "BEND", Place::above },
    { "Osc2HarshTone", "HARSH", Place::above }, { "Osc2PreFltCutoff", "CUTOFF", Place::above },
    { "Osc2PreFltEnvAmt", "ENV AMT", Place::above }, { "Osc2PreFltRes", "RESO", Place::above },
    { "Osc2PreFltOn", "ON", Place::above },
    { "Osc2EnvelopeDelay", "DLY", Place::above }, { "Osc2Attack", "ATT", Place::above },
    { "Osc2Decay", "DEC", Place::above }, { "Osc2Sustain", "SUS", Place::above },
    { "Osc2Release", "REL", Place::above },
    { "Osc2VelocitytoTone", "TONE", Place::above }, { "Osc2VelocitytoVolume", "VOLUME", Place::above },
    { "Osc2HarmonicsPitch", "PITCH", Place::above }, { "Osc2HarmonicsAmt", "AMOUNT", Place::above },
    { "Osc2HarmonicsKeyFollow", "FOLLOW", Place::above }, { "Osc2HarmonicsLength", "LENGTH", Place::above },
    { "Osc2HarmonicsKeyTrackReverse", "DIR", Place::right },
    { "Osc2HarmonicsKeyTrackShape", "SHAPE", Place::right },
    { "Osc2NoteDetune", "COARSE", Place::above }, { "Osc2FineDetune", "FINE", Place::above },
    // vibrato and voice mode, transient, post-filter
    { "Osc2MonophonicPortamento", "GLIDE", Place::below }, { "Osc2Mono", "MONO", Place::right },
    { "Osc2Retrigger", "RETRIG", Place::below }, { "Osc2VibDelay", "DELAY", Place::below },
    { "Osc2VibRate", "RATE", Place::below }, { "Osc2VibAmt", "DEPTH", Place::below },
    { "Osc2TransientsAttack", "ATTACK", Place::below }, { "Osc2TransientsDecay", "DECAY", Place::below },
    { "Osc2TransientsAmt", "AMOUNT", Place::below }, { "Osc2PostFltCutoff", "CUTOFF", Place::below },
    { "Osc2PostFltRes", "RESO", Place::below },
    // pan, reverb, chorus, volume
    { "Osc1Pan", "TAVO", Place::below }, { "Osc2Pan", "PLUCK", Place::below },
    { "Osc2Rvb-Size", "SIZE", Place::below }, { "Osc2Rvb-Width", "WIDTH", Place::below },
    { "Osc2Rvb-Damp", "DAMP", Place::below }, { "Osc2Rvb-Mix", "MIX", Place::below },
    { "Osc2ChorusOn", "ON", Place::above }, { "Osc2ChorusRate-1", "RATE 1", Place::below },
    { "Osc2ChorusRate-2", "RATE 2", Place::below }, { "Osc2ChorusDepth", "DEPTH", Place::below },
    { "Osc2ChorusIntens", "INTENS", Place::below }, { "Osc2ChorusDry/Wet", "MIX", Place::below },
    { "Osc2Vol", "LEVEL", Place::below },
    // arpeggiators and key ranges
    { "Arpeg1Octave", "OCT", Place::aboveLeft }, { "Arpeg1Direction", "DIRECTION", Place::aboveLeft },
    { "Arpeg1ClockDivide", "CLOCK", Place::aboveLeft }, { "Arpeg1GateOnoff", "MODE", Place::aboveLeft },
    { "Arpeg1Latch", "LATCH", Place::aboveLeft },
    { "Arpeg2Octave", "OCT", Place::aboveLeft }, { "Arpeg2Direction", "DIRECTION", Place::aboveLeft },
    { "Arpeg2ClockDivide", "CLOCK", Place::aboveLeft }, { "Arpeg2GateOnOff", "MODE", Place::aboveLeft },
    { "Arpeg2Latch", "LATCH", Place::aboveLeft },
};
// clang-format on

// Names under the Tavo wave buttons; the Pluck wave buttons have a picture of
// their wave beside them (see drawWaveIcon).
const char* const tavoWaves[] = { "SINE", "SAW", "RAMP", "SOFT R", "PEAK R", "SQUARE",
                                  "TRI", "PEAK", "OCTAVA", "CLUS 1", "CLUS 2" };

using Kind = Dulo::ControlKind;

juce::String paramName (const Dulo::ControlDef& def)
{
    const int param = Dulo::paramOf (def);
    return param >= 0 ? juce::String (Dulo::paramDefs[(size_t) param].name) : juce::String();
}

// Where a control's picture sits on the panel: the captions go around it.
juce::Rectangle<int> pictureArea (const Dulo::ControlDef& def)
{
    const auto kind = def.kind;
    const juce::Rectangle<int> bounds (def.bounds[0], def.bounds[1], def.bounds[2], def.bounds[3]);
    for (const auto& box : boxes)
        if ((box.param == nullptr && kind == Kind::waveDisplay) || (box.param != nullptr && kind == Kind::list && paramName (def) == box.param))
            return box.area;
    if (kind == Kind::knob)
        return { bounds.getX() + (bounds.getWidth() - 34) / 2, bounds.getY() + 12, 34, 34 };
    if (kind == Kind::bar || kind == Kind::toggle)
        return bounds.withTrimmedTop (12);
    if (kind == Kind::list)
        return bounds.withTrimmedTop (13).withHeight (15);
    if (kind == Kind::range)
        return bounds.reduced (0, 6);
    return bounds;
}

struct Placed
{
    juce::String text;
    Place place;
};

std::optional<Placed> captionOf (const Dulo::ControlDef& def)
{
    const auto name = paramName (def);
    if (name.contains ("GatePosition"))
        return Placed { name.fromLastOccurrenceOf ("GatePosition", false, false), Place::above };
    if (def.kind == Kind::waveDisplay)
        return Placed { "WAVE", Place::below };
    for (const auto& c : captions)
        if (name == c.param)
            return Placed { c.text, c.place };
    return std::nullopt;
}

// A line of capitals set on a baseline, and the box its capitals cover.
struct Text
{
    juce::String text;
    int x, baseline;
    juce::Justification justification;

    juce::Rectangle<float> bounds (const juce::Font& font) const
    {
        const float width = font.getStringWidthFloat (text);
        const float left = justification == juce::Justification::left    ? (float) x
                           : justification == juce::Justification::right ? (float) x - width
                                                                         : (float) x - width * 0.5f;
        const float capHeight = font.getAscent() * 0.79f;
        return { left, (float) baseline - capHeight, width, capHeight };
    }

    void draw (juce::Graphics& g) const { g.drawSingleLineText (text, x, baseline, justification); }
};

Text placeCaption (const Placed& caption, juce::Rectangle<int> picture)
{
    constexpr int capHeight = 7;
    const int middle = picture.getCentreY() + capHeight / 2;
    switch (caption.place)
    {
        case Place::above: return { caption.text, picture.getCentreX(), picture.getY() - 2, juce::Justification::horizontallyCentred };
        case Place::below: return { caption.text, picture.getCentreX(), picture.getBottom() + 1 + capHeight, juce::Justification::horizontallyCentred };
        case Place::left: return { caption.text, picture.getX() - 2, middle, juce::Justification::right };
        case Place::right: return { caption.text, picture.getRight() + 2, middle, juce::Justification::left };
        case Place::aboveLeft: break;
    }
    return { caption.text, picture.getX(), picture.getY() - 2, juce::Justification::left };
}

// Reports captions that touch each other or a control's picture.
void checkCaptions (const std::vector<Text>& texts, const juce::Font& font)
{
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto area = texts[i].bounds (font).expanded (1.5f, 0.0f);
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (area.intersects (texts[j].bounds (font)))
                std::cerr << "caption " << texts[i].text << " touches " << texts[j].text << "\n";
        for (const auto& def : Dulo::controlDefs)
        {
            const auto picture = pictureArea (def).toFloat();
            const bool round = def.kind == Kind::knob || def.kind == Kind::knob40;
            const auto nearest = area.getConstrainedPoint (picture.getCentre());
            if (def.kind != Kind::range && (round ? nearest.getDistanceFrom (picture.getCentre()) < picture.getWidth() * 0.5f : area.intersects (picture)))
                std::cerr << "caption " << texts[i].text << " touches control " << paramName (def) << "\n";
        }
    }
}

// One cycle of sine, saw, ramp or triangle, 12 x 7, left of a Pluck wave button.
void drawWaveIcon (juce::Graphics& g, int wave, juce::Rectangle<int> button)
{
    const float right = (float) button.getX() - 3.5f, left = right - 12.0f;
    const float top = (float) button.getCentreY() - 3.0f, bottom = top + 6.0f, middle = (top + bottom) * 0.5f;
    juce::Path path;
    switch (wave)
    {
        case 0:
            path.startNewSubPath (left, middle);
            for (int i = 1; i <= 24; ++i)
                path.lineTo (left + (float) i * 0.5f, middle - 3.0f * std::sin ((float) i * juce::MathConstants<float>::twoPi / 24.0f));
            break;
        case 1:
            path.startNewSubPath (left, bottom);
            path.lineTo (right, top);
            path.lineTo (right, bottom);
            break;
        case 2:
            path.startNewSubPath (left, bottom);
            path.lineTo (left, top);
            path.lineTo (right, bottom);
            break;
        default:
            path.startNewSubPath (left, bottom);
            path.lineTo ((left + right) * 0.5f, top);
            path.lineTo (right, bottom);
            break;
    }
    g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

void drawFrame (juce::Graphics& g, const Frame& frame, const Fonts& fonts)
{
    const auto r = frame.area.toFloat();
    g.setColour (sectionShade);
    g.fillRoundedRectangle (r.translated (0.0f, 1.0f), 4.0f);
    g.setGradientFill (juce::ColourGradient::vertical (sectionTop, r.getY(), sectionBottom, r.getBottom()));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (sectionEdge);
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
    if (frame.title != nullptr)
    {
        g.setColour (titleColour);
        g.setFont (fonts.title());
        Text { frame.title, frame.area.getX() + 7, frame.area.getY() + 12, juce::Justification::left }.draw (g);
    }
}

void drawLogo (juce::Graphics& g, const Fonts& fonts)
{
    const int centre = 628;
    g.setFont (fonts.logo());
    g.setColour (juce::Colour (0xff08090a));
    Text { "DULO", centre, 172, juce::Justification::horizontallyCentred }.draw (g);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffdfe0e3), 138.0f, juce::Colour (0xff8e9096), 171.0f));
    Text { "DULO", centre, 171, juce::Justification::horizontallyCentred }.draw (g);
    g.setColour (accent);
    g.fillRect (centre - 44, 178, 88, 2);
    g.setFont (fonts.tagline());
    g.setColour (captionColour);
    Text { "DUAL ENGINE SYNTH", centre, 193, juce::Justification::horizontallyCentred }.draw (g);
}

void drawKeyboardBezel (juce::Graphics& g)
{
    const juce::Rectangle<float> keys (37.0f, 562.0f, 616.0f, 80.0f);
    g.setColour (juce::Colour (0xff050506));
    g.fillRoundedRectangle (keys.expanded (3.0f), 4.0f);
    g.setColour (sectionEdge);
    g.drawRoundedRectangle (keys.expanded (2.5f), 4.0f, 1.0f);
}

void drawBox (juce::Graphics& g, const Box& box)
{
    g.setColour (boxInside);
    g.fillRect (box.area);
    if (box.param == nullptr) // the wave display's zero line
    {
        g.setColour (juce::Colour (0xff1f3320));
        g.fillRect (box.area.getX() + 1, 85, box.area.getWidth() - 2, 1);
    }
    g.setColour (juce::Colours::white);
    g.drawRect (box.area, 1);
}

juce::Image drawBackground (const Fonts& fonts)
{
    auto image = juce::Image (juce::Image::ARGB, panelSize, backgroundHeight, false);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1a1b1e), 0.0f, juce::Colour (0xff111214), (float) panelSize));
    g.fillRect (0, 0, panelSize, panelSize);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff111214), (float) panelSize, juce::Colour (0xff050506), (float) backgroundHeight));
    g.fillRect (0, panelSize, panelSize, backgroundHeight - panelSize);

    for (const auto& frame : frames)
        drawFrame (g, frame, fonts);
    for (const int x : groupDividers)
    {
        g.setColour (sectionShade);
        g.fillRect (x, 6, 1, 93);
        g.setColour (sectionEdge);
        g.fillRect (x + 1, 6, 1, 93);
    }
    g.setColour (titleColour);
    g.setFont (fonts.title());
    for (const auto& t : subTitles)
        Text { t.text, t.x, t.baseline, t.justification }.draw (g);

    drawLogo (g, fonts);
    drawKeyboardBezel (g);

    std::vector<Text> texts;
    for (const auto& t : groupCaptions)
        texts.push_back ({ t.text, t.x, t.baseline, t.justification });
    for (const auto& def : Dulo::controlDefs)
        if (const auto caption = captionOf (def))
            texts.push_back (placeCaption (*caption, pictureArea (def)));
    g.setColour (captionColour);
    g.setFont (fonts.caption());
    for (const auto& t : texts)
        t.draw (g);
    checkCaptions (texts, fonts.caption());

    std::vector<Text> waveNames;
    for (const auto& def : Dulo::controlDefs)
        if (def.kind == Kind::button && def.role == Dulo::Role::Osc1WaveType)
            waveNames.push_back (placeCaption ({ tavoWaves[def.arg], Place::below }, pictureArea (def)));
        else if (def.kind == Kind::button)
            drawWaveIcon (g, def.arg, pictureArea (def));
    g.setFont (fonts.waveName());
    for (const auto& t : waveNames)
        t.draw (g);
    checkCaptions (waveNames, fonts.waveName());

    for (const auto& box : boxes)
        drawBox (g, box);
    return image;
}
} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: dulo_art <assets folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const Fonts fonts;
    if (! fonts.loaded())
    {
        std::cerr << "dulo_art: the Liberation Sans fonts are missing (install fonts-liberation)\n";
        return 1;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    struct Picture
    {
        const char* file;
        juce::Image image;
        size_t fileSize; // the resource's fixed length
    };
    const Picture pictures[] = { { "background.png", drawBackground (fonts), 83285 },
                                 { "knob.png", drawKnob(), 47668 },
                                 { "bar.png", drawBar(), 2871 },
                                 { "toggle.png", drawSwitch (16), 173 },
                                 { "button.png", drawSwitch (30), 181 },
                                 { "keys.png", drawKeys(), 560 } };
    bool ok = true;
    for (const auto& p : pictures)
    {
        const auto png = PngWriter::encode (p.image, p.fileSize);
        const auto shortest = PngWriter::shortestFile (p.image);
        if (! png)
        {
            std::cerr << p.file << ": needs " << shortest << " bytes, more than its " << p.fileSize << "\n";
            ok = false;
            continue;
        }
        const auto file = folder.getChildFile (p.file);
        if (! file.replaceWithData (png->data(), png->size()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            ok = false;
            continue;
        }
        std::cout << file.getFullPathName() << ": " << png->size() << " bytes (" << shortest << " unpadded)\n";
    }
    return ok ? 0 : 1;
}
