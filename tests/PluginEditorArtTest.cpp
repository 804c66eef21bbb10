/*
 * Checks the embedded images and the drawing helpers of the editor. `DuloAssets::getNamedResource`
 * returns raw PNG bytes by exact resource name, and `DuloArt::asset` decodes them. Further tests
 * walk each file's chunks with their CRCs, then sample pixels to check that the knob, fader,
 * switch and keyboard strips draw what the editor expects frame by frame. `DuloArt::printedBox`
 * finds the white list boxes printed on the background, checked against layout rows from
 * `controlDefs` and against the background's outlines. `DuloArt::editorFont` and `textWidth` are
 * checked for a bold, scalable typeface.
 */
#include "DuloAssets.h"
#include "PluginEditorArt.h"
#include "PluginEditorLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace
{
// The six images as the resource table lists them.
struct ImageResource
{
    const char* name;
    // `bytes` is the raw resource size, and width and height are the decoded size. `frames`
    // equal-height frames are stacked vertically: the knob has 2440 / 61 = 40 px per frame, and
    // the bar 3904 / 61 = 64 px.
    int bytes, width, height, frames;
};

const ImageResource images[] = {
    { "background_png", 83285, 690, 800, 1 },
    { "bar_png", 2871, 24, 3904, 61 },
    { "button_png", 181, 30, 30, 2 },
    { "keys_png", 560, 616, 80, 1 },
    { "knob_png", 47668, 40, 2440, 61 },
    { "toggle_png", 173, 16, 30, 2 },
};

// The brightest of the three channels, so a saturated colour still counts as bright.
int brightness (juce::Colour c) { return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }); }
// Light means more than half opaque and with some channel above 150.
bool isLight (juce::Colour c) { return c.getAlpha() > 128 && brightness (c) > 150; }
// White needs every channel at 231 or more, a stricter test than `isLight`.
bool isWhite (juce::Colour c) { return c.getRed() >= 231 && c.getGreen() >= 231 && c.getBlue() >= 231; }

// PNG stores chunk lengths, sizes and CRCs as big-endian 32-bit values.
uint32_t bigEndian (const uint8_t* p) { return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | p[3]; }

// Bitwise, table-free reflected CRC-32 with an all-ones start and a final inversion, the form that
// PNG chunk CRCs use.
uint32_t crc32 (const uint8_t* data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

juce::Rectangle<int> controlArea (int row)
{
    // `bounds` holds x, y, width and height in that order.
    const auto& b = Dulo::controlDefs[(size_t) row].bounds;
    return { b[0], b[1], b[2], b[3] };
}
} // namespace

TEST (EditorArt, ImagesAreFoundByResourceNameAndDecodeToTheirSizes)
{
    for (const auto& image : images)
    {
        // Starts at -1 so that the test sees whether the lookup actually wrote the size.
        int size = -1;
        const auto* data = reinterpret_cast<const uint8_t*> (DuloAssets::getNamedResource (image.name, size));
        ASSERT_NE (nullptr, data) << image.name;
        EXPECT_EQ (image.bytes, size) << image.name;
        const uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        EXPECT_EQ (0, std::memcmp (signature, data, sizeof (signature))) << image.name;

        const auto decoded = DuloArt::asset (image.name);
        EXPECT_EQ (image.width, decoded.getWidth()) << image.name;
        EXPECT_EQ (image.height, decoded.getHeight()) << image.name;
        // The height must split evenly into the listed frames, or frame offsets would drift.
        EXPECT_EQ (0, image.height % image.frames) << image.name;
    }
    // Lookup is exact: a dot instead of an underscore, a trailing space, a changed case or an
    // empty name must give null and a size of 0, and `asset` must give a null image.
    for (const char* missing : { "knob.png", "", "knob_png ", "Knob_png" })
    {
        int size = -1;
        EXPECT_EQ (nullptr, DuloAssets::getNamedResource (missing, size)) << missing;
        EXPECT_EQ (0, size) << missing;
        EXPECT_TRUE (DuloArt::asset (missing).isNull()) << missing;
    }
    EXPECT_TRUE (DuloArt::asset (nullptr).isNull());
}

TEST (EditorArt, PngFilesHoldOnly8BitRgbaHeaderDataAndEnd)
{
    for (const auto& image : images)
    {
        int size = 0;
        const auto* data = reinterpret_cast<const uint8_t*> (DuloAssets::getNamedResource (image.name, size));
        ASSERT_NE (nullptr, data);

        std::vector<std::string> types;
        // Skips the 8-byte signature checked by the previous test.
        size_t at = 8;
        // Each chunk takes 4 length bytes, 4 type bytes, its data and 4 CRC bytes, that is 12 +
        // length.
        while (at + 12 <= (size_t) size)
        {
            const auto length = bigEndian (data + at);
            // This is an ASSERT so that reading the data and the CRC cannot run past the buffer
            // when a length is corrupt.
            ASSERT_LE (at + 12 + length, (size_t) size) << image.name;
            types.emplace_back (reinterpret_cast<const char*> (data + at + 4), 4);
            // The CRC covers the type and the data, hence the length + 4 bytes from `at + 4`.
            EXPECT_EQ (bigEndian (data + at + 8 + length), crc32 (data + at + 4, length + 4)) << image.name << " " << types.back();
            if (types.back() == "IHDR")
            {
                // The 13-byte header holds width, height, bit depth, colour type, compression,
                // filter and interlace, so depth is at byte 8, colour type at 9 and interlace at
                // 12.
                ASSERT_EQ (13u, length);
                const auto* h = data + at + 8;
                EXPECT_EQ ((uint32_t) image.width, bigEndian (h));
                EXPECT_EQ ((uint32_t) image.height, bigEndian (h + 4));
                EXPECT_EQ (8, h[8]) << image.name << ": bit depth";
                EXPECT_EQ (6, h[9]) << image.name << ": colour type RGBA";
                EXPECT_EQ (0, h[12]) << image.name << ": interlace";
            }
            at += 12 + length;
        }
        // `at` lands exactly on the end only if the chunks tile the file with no trailing bytes.
        EXPECT_EQ ((size_t) size, at) << image.name << ": nothing after the last chunk";

        // With a header first and an end last, every chunk between must be image data, so any
        // ancillary chunk fails.
        ASSERT_GE (types.size(), 3u) << image.name;
        EXPECT_EQ ("IHDR", types.front()) << image.name;
        EXPECT_EQ ("IEND", types.back()) << image.name;
        for (size_t i = 1; i + 1 < types.size(); ++i)
            EXPECT_EQ ("IDAT", types[i]) << image.name << " chunk " << i;
    }
}

TEST (EditorArt, KnobPointerTurnsClockwiseFromStraightDownWithItsArc)
{
    const auto knob = DuloArt::asset ("knob_png");
    ASSERT_EQ (2440, knob.getHeight());
    const double pi = juce::MathConstants<double>::pi;
    // Screen directions (y down) of the pointer: down, left, up, right, down.
    const struct
    {
        int frame;
        double dx, dy;
    } pointers[] = { { 0, 0, 1 }, { 15, -1, 0 }, { 30, 0, -1 }, { 45, 1, 0 }, { 60, 0, 1 } };
    for (const auto& p : pointers)
    {
        // Each frame is 40 px high, with its centre at (20, top + 20). The pointer is sampled 9 px
        // out along its direction, and the opposite point must be dark.
        const int top = p.frame * 40;
        EXPECT_TRUE (isLight (knob.getPixelAt (20 + juce::roundToInt (9 * p.dx), top + 20 + juce::roundToInt (9 * p.dy)))) << "frame " << p.frame;
        EXPECT_FALSE (isLight (knob.getPixelAt (20 - juce::roundToInt (9 * p.dx), top + 20 - juce::roundToInt (9 * p.dy)))) << "frame " << p.frame;
    }

    // The lit share of the ring (radius 17.5) is the turned share of a circle.
    for (int frame = 0; frame < 61; frame += 6)
    {
        // Samples 240 points on the ring in frames 0, 6, ..., 60. The lit share must be near frame
        // / 60, so frame 30 expects about 120 lit samples, give or take 14.
        int lit = 0;
        constexpr int samples = 240;
        for (int i = 0; i < samples; ++i)
        {
            const double a = 2 * pi * (i + 0.5) / samples;
            lit += isLight (knob.getPixelAt (juce::roundToInt (19.5 + 17.5 * std::cos (a)), frame * 40 + juce::roundToInt (19.5 + 17.5 * std::sin (a)))) ? 1 : 0;
        }
        EXPECT_NEAR (frame / 60.0, lit / (double) samples, 0.06) << "frame " << frame;
    }
    // At frame 30 the arc runs from the bottom over the left to the top.
    EXPECT_TRUE (isLight (knob.getPixelAt (2, 30 * 40 + 20)));
    // At frame 30 the left edge of the ring is lit and the right edge is not, so the arc covers
    // only the side it has turned through.
    EXPECT_FALSE (isLight (knob.getPixelAt (37, 30 * 40 + 20)));
}

// The cap centre, measured as the mean row of opaque pixels in column 8 of each 64 px frame, must
// never move down as the frame rises. It starts below row 52 and ends above row 12.
TEST (EditorArt, FaderCapRisesFromTheBottomToTheTop)
{
    const auto bar = DuloArt::asset ("bar_png");
    ASSERT_EQ (3904, bar.getHeight());
    // The cap is the only thing drawn in column 8, between the scale and the slot.
    double previous = 64;
    for (int frame = 0; frame < 61; ++frame)
    {
        double sum = 0;
        int rows = 0;
        for (int y = 0; y < 64; ++y)
            if (bar.getPixelAt (8, frame * 64 + y).getAlpha() > 128)
            {
                sum += y;
                ++rows;
            }
        // More than 3 opaque rows are required, so the cap is visible and the mean never divides
        // by zero.
        ASSERT_GT (rows, 3) << "frame " << frame;
        const double centre = sum / rows;
        EXPECT_LE (centre, previous) << "frame " << frame;
        previous = centre;
        if (frame == 0)
        {
            EXPECT_GT (centre, 52.0);
        }
        if (frame == 60)
        {
            EXPECT_LT (centre, 12.0);
        }
    }
}

TEST (EditorArt, SwitchesShowADarkFaceThenALightFaceInALightBorder)
{
    for (const char* name : { "toggle_png", "button_png" })
    {
        const auto strip = DuloArt::asset (name);
        ASSERT_EQ (30, strip.getHeight()) << name;
        // Each strip holds two 15 px frames, off above on. The faces are sampled at y 8 and 23,
        // and the border at x 0, y 7 and 22.
        const int cx = strip.getWidth() / 2;
        const auto off = strip.getPixelAt (cx, 8), on = strip.getPixelAt (cx, 15 + 8);
        const auto border = strip.getPixelAt (0, 7);
        EXPECT_LT (brightness (off), 80) << name;
        EXPECT_GT (brightness (on), 180) << name;
        EXPECT_GT (brightness (border), brightness (off) + 60) << name;
        EXPECT_EQ (border, strip.getPixelAt (0, 15 + 7)) << name << ": same border in both frames";
    }
}

TEST (EditorArt, KeysPictureHoldsTheKeyboardOfAllMidiNotes)
{
    const auto keys = DuloArt::asset ("keys_png");
    ASSERT_EQ (616, keys.getWidth());

    // Pitch classes of the black keys within an octave, so that notes 0 to 127 give 75 white and
    // 53 black keys.
    const std::set<int> blackInOctave { 1, 3, 6, 8, 10 };
    std::vector<int> whiteNotes;
    for (int note = 0; note < 128; ++note)
        if (blackInOctave.count (note % 12) == 0)
            whiteNotes.push_back (note);
    ASSERT_EQ (75u, whiteNotes.size());

    int blackKeys = 0;
    for (size_t i = 0; i < whiteNotes.size(); ++i)
    {
        // White keys sit 8 px apart from x 9. Key 0 starts at 9 and key 74 at 601, whose gap
        // column 608 is the right border checked below.
        const int left = 9 + 8 * (int) i;
        // Rows 24 to 55 form the white key body. Rows 23 and 56, just outside it, must be dark.
        for (int y : { 24, 40, 50, 55 })
            EXPECT_TRUE (isLight (keys.getPixelAt (left + 3, y))) << "key " << i << " row " << y;
        EXPECT_FALSE (isLight (keys.getPixelAt (left + 3, 23))) << "key " << i;
        EXPECT_FALSE (isLight (keys.getPixelAt (left + 3, 56))) << "key " << i;
        EXPECT_FALSE (isLight (keys.getPixelAt (left + 7, 50))) << "gap after key " << i;

        // A black key over the gap to the right covers the key's upper right corner.
        const bool blackAfter = whiteNotes[i] + 1 < 128 && blackInOctave.count ((whiteNotes[i] + 1) % 12) == 1;
        // At row 30 the upper right corner is light only without a black key beside it. At row 50,
        // below the black keys, it is always light.
        EXPECT_EQ (! blackAfter, isLight (keys.getPixelAt (left + 6, 30))) << "key " << i;
        EXPECT_TRUE (isLight (keys.getPixelAt (left + 6, 50))) << "key " << i;
        blackKeys += blackAfter ? 1 : 0;
    }
    EXPECT_EQ (53, blackKeys);

    // Every 5th column in the rows above and below the key band must be exactly black.
    for (int x = 0; x < 616; x += 5)
        for (int y : { 0, 12, 23, 56, 70, 79 })
            EXPECT_EQ (juce::Colours::black, keys.getPixelAt (x, y)) << x << ", " << y;
    // Columns 8 and 608 are the black borders just before the first key and just after the last.
    for (int y = 24; y < 56; ++y)
    {
        EXPECT_EQ (juce::Colours::black, keys.getPixelAt (8, y));
        EXPECT_EQ (juce::Colours::black, keys.getPixelAt (608, y));
    }
}

// The box is 40 by 17 and offset from the control's area by the listed x and y. For rows 132 to
// 141, also lists, `printedBox` must find nothing.
TEST (EditorArt, PrintedBoxesAreFoundForTheFourListsAndNoneForTheArpeggiators)
{
    // Row of the layout table, and the box relative to the control.
    const struct
    {
        int row, x, y;
    } listsWithBoxes[] = { { 16, -1, 11 }, { 71, 0, 7 }, { 74, 0, 7 }, { 85, -1, 7 } };
    for (const auto& list : listsWithBoxes)
    {
        ASSERT_EQ (Dulo::ControlKind::list, Dulo::controlDefs[(size_t) list.row].kind);
        const auto area = controlArea (list.row);
        EXPECT_EQ (juce::Rectangle<int> (area.getX() + list.x, area.getY() + list.y, 40, 17), DuloArt::printedBox (area)) << "row " << list.row;
    }
    for (int row = 132; row <= 141; ++row)
    {
        ASSERT_EQ (Dulo::ControlKind::list, Dulo::controlDefs[(size_t) row].kind);
        EXPECT_TRUE (DuloArt::printedBox (controlArea (row)).isEmpty()) << "row " << row;
    }
}

TEST (EditorArt, PrintedBoxSearchKeepsToItsRowsAndColumns)
{
    const juce::Rectangle<int> octaveBox (15, 51, 40, 17);
    // The corner must lie in the rows area.y .. area.y + height - 9 ...
    EXPECT_EQ (octaveBox, DuloArt::printedBox ({ 16, 51, 46, 9 }));
    EXPECT_TRUE (DuloArt::printedBox ({ 16, 51, 46, 8 }).isEmpty()) << "an area 8 rows high has no box";
    EXPECT_TRUE (DuloArt::printedBox ({ 16, 42, 46, 17 }).isEmpty()) << "the corner lies one row below the scan";
    EXPECT_EQ (octaveBox, DuloArt::printedBox ({ 16, 42, 46, 18 }));
    // ... and in the columns area.x - 3 .. area.x + 4.
    EXPECT_EQ (octaveBox, DuloArt::printedBox ({ 18, 40, 46, 31 }));
    EXPECT_TRUE (DuloArt::printedBox ({ 19, 40, 46, 31 }).isEmpty());
    EXPECT_EQ (octaveBox, DuloArt::printedBox ({ 11, 40, 46, 31 }));
    EXPECT_TRUE (DuloArt::printedBox ({ 10, 40, 46, 31 }).isEmpty());
    // Outside the image nothing is white.
    EXPECT_TRUE (DuloArt::printedBox ({ -60, -60, 40, 40 }).isEmpty());
    EXPECT_TRUE (DuloArt::printedBox ({ 680, 780, 40, 40 }).isEmpty());
}

TEST (EditorArt, BackgroundIsWhiteOnlyOnTheBoxOutlines)
{
    // White must appear only on the one-pixel outlines of the four list boxes and of the frame
    // around the wave display, and on every pixel of those outlines.
    const auto background = DuloArt::asset ("background_png");
    ASSERT_EQ (800, background.getHeight());

    // The four list boxes, and the frame around the wave display's line
    // (x 20 to 52, y 79 to 91), found by looking outwards from its middle.
    std::vector<juce::Rectangle<int>> boxes { { 15, 51, 40, 17 }, { 546, 291, 40, 17 }, { 546, 307, 40, 17 }, { 546, 367, 40, 17 } };
    const auto whiteAt = [&] (int x, int y) { return isWhite (background.getPixelAt (x, y)); };
    // Scans outwards from (36, 85) to the first white pixel in each direction, with limits so that
    // a missing frame stops the scan instead of running off the image.
    int left = 36, right = 36, top = 85, bottom = 85;
    while (left > 0 && ! whiteAt (left, 85)) --left;
    while (right < 100 && ! whiteAt (right, 85)) ++right;
    while (top > 0 && ! whiteAt (36, top)) --top;
    while (bottom < 200 && ! whiteAt (36, bottom)) ++bottom;
    EXPECT_LT (left, 20);
    EXPECT_GT (right, 52);
    EXPECT_LT (top, 79);
    EXPECT_GT (bottom, 91);
    // Left, top, right and bottom are all white pixels themselves, so width and height add 1 to
    // include both edges.
    boxes.push_back ({ left, top, right - left + 1, bottom - top + 1 });

    // A point is on an outline when it lies in a box but not in the box shrunk by 1 on each side.
    const auto onOutline = [&] (int x, int y) {
        for (const auto& b : boxes)
            if (b.contains (x, y) && ! b.reduced (1).contains (x, y))
                return true;
        return false;
    };
    // Counts mismatches both ways, white off the outlines and non-white on them, in one total.
    int strayWhite = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 690; ++x)
            if (whiteAt (x, y) != onOutline (x, y))
                ++strayWhite;
    EXPECT_EQ (0, strayWhite) << "pixels off the outlines that are white, or outline pixels that are not";

    // Below the panel's 690 rows, a dark gradient that darkens downwards.
    for (int y = 690; y < 800; y += 10)
        EXPECT_LT (brightness (background.getPixelAt (345, y)), 48) << "row " << y;
    // Rows from 690 down must stay below brightness 48, with row 692 brighter than row 798, so the
    // gradient darkens downwards.
    EXPECT_GT (brightness (background.getPixelAt (345, 692)), brightness (background.getPixelAt (345, 798)));
}

TEST (EditorArt, EditorFontDrawsBoldTextOfTheAskedHeight)
{
    // The font must keep the asked height and resolve to a named bold typeface.
    const auto font = DuloArt::editorFont (10.0f);
    EXPECT_FLOAT_EQ (10.0f, font.getHeight());
    // A family that is not installed would leave JUCE drawing each glyph from
    // its fallback typeface in regular weight, with an unnamed typeface.
    const auto typeface = font.getTypefacePtr();
    ASSERT_NE (nullptr, typeface);
    EXPECT_TRUE (typeface->getName().isNotEmpty());
    EXPECT_TRUE (typeface->getStyle().containsIgnoreCase ("bold")) << typeface->getStyle();

    // Widths must be positive, ordered by text length, additive within 1 px for "OFF" + "ON" and 0
    // for the empty string.
    const float off = DuloArt::textWidth (font, "OFF"), on = DuloArt::textWidth (font, "ON");
    EXPECT_GT (on, 5.0f);
    EXPECT_GT (off, on);
    EXPECT_GT (DuloArt::textWidth (font, "Fwd+Back:2"), off);
    EXPECT_NEAR (off + on, DuloArt::textWidth (font, "OFFON"), 1.0f);
    EXPECT_EQ (0.0f, DuloArt::textWidth (font, ""));
    // Doubling the height must double the width within 1 px, so widths scale linearly with the
    // font size.
    EXPECT_NEAR (2.0f * DuloArt::textWidth (DuloArt::editorFont (10.0f), "Clock"),
                 DuloArt::textWidth (DuloArt::editorFont (20.0f), "Clock"), 1.0f);
}
