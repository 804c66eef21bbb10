/*
 * Drives a DuloPanel on a real DuloProcessor by calling its mouse handlers, its menu and dialog
 * result handlers and its file methods directly. Each call is then checked against the processor's
 * program, names, bank state and pending program-change flag. Every test runs with HOME pointed at
 * a fresh temporary folder, so the creation of Documents/DULO can be observed. HostWatch counts
 * program-change notifications sent to the processor's listeners, and select moves to a program,
 * runs the panel's poll and clears the pending flag so each step starts clean. Painting is checked
 * on snapshots taken with the child controls hidden.
 */
#include "EditorMouse.h"
#include "PluginEditor.h"
#include "PluginEditorArt.h"
#include "PluginEditorBankFile.h"
#include "PluginEditorLayout.h"
#include "ParamsRoles.h"
#include "PluginProcessor.h"
#include "ProcessorProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
namespace Button = Dulo::PanelButton;

// Program count of the factory bank; the arrows wrap at this count and the patch menu lists this
// many items.
constexpr int factorySize = 128;

// Builds a mouse event on the panel at at, with pressedAt as the press point, so a release can
// land off the pressed button.
juce::MouseEvent mouseAt (DuloPanel& panel, juce::Point<float> at, juce::Point<float> pressedAt)
{
    return EditorMouse::at (panel, at, pressedAt);
}

void press (DuloPanel& panel, int x, int y)
{
    const juce::Point<float> at { (float) x, (float) y };
    panel.mouseDown (mouseAt (panel, at, at));
}

void release (DuloPanel& panel, int x, int y, int fromX, int fromY)
{
    panel.mouseUp (mouseAt (panel, { (float) x, (float) y }, { (float) fromX, (float) fromY }));
}

// Counts only the notifications whose details flag a program change; parameter changes are
// ignored.
struct HostWatch : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
    }
    int programChanges = 0;
};

// A processor and a panel on it, with Documents under a fresh home folder
// so that the file folder can be watched.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the old HOME for TearDown; an unset HOME is restored as an empty string, not
        // unset.
        const char* oldHome = std::getenv ("HOME");
        savedHome = oldHome != nullptr ? oldHome : "";
        // A name of its own: CTest runs these tests in parallel processes.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dulo_home_" + juce::Uuid().toString());
        ASSERT_TRUE (home.createDirectory());
        // HOME changes before the listener and the panel exist, so everything the panel does sees
        // the temporary home.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor.addListener (&host);
        panel = std::make_unique<DuloPanel> (processor);
    }

    void TearDown() override
    {
        // The panel goes first, while the processor and its listener are still alive; HOME is
        // restored before the folder is deleted.
        panel.reset();
        processor.removeListener (&host);
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // The panel's file folder under the temporary home; whether it exists shows whether an action
    // created it.
    juce::File folder() const { return home.getChildFile ("Documents").getChildFile ("DULO"); }

    // Runs the poll so shownName matches the new program, then clears the pending flag so a test
    // only sees changes it caused itself.
    void select (int program)
    {
        processor.setCurrentProgram (program);
        panel->timerCallback();
        inside (processor).programChangePending = false;
    }

    // The panel drawn alone, without its controls.
    juce::Image shot()
    {
        // With the controls hidden, only the panel's own painting ends up in the snapshot.
        for (auto* control : panel->controls)
            control->setVisible (false);
        return panel->createComponentSnapshot (panel->getLocalBounds());
    }

    juce::String savedHome;
    juce::File home;
    DuloProcessor processor;
    HostWatch host;
    std::unique_ptr<DuloPanel> panel;
};

// Edges count as inside on the left and top, outside on the right and bottom.
TEST_F (PanelTest, ButtonHitAreas)
{
    struct Probe
    {
        int x, y, button;
    };
    // E.g. the load-patch button covers x 16..87 and y 656..677, so x 15 and 88 and y 655 and 678
    // all miss. The patch line spans x 204..417 and next spans 422..445, with a gap at 418.
    const Probe probes[] = {
        { 16, 656, Button::loadPatch },
        { 87, 677, Button::loadPatch },
        { 88, 666, -1 },
        { 15, 666, -1 },
        { 50, 655, -1 },
        { 50, 678, -1 },
        { 92, 666, Button::savePatch },
        { 163, 666, Button::savePatch },
        { 170, 666, -1 },
        { 176, 666, Button::previous },
        { 199, 666, Button::previous },
        { 200, 666, -1 },
        { 204, 666, Button::patchLine },
        { 417, 666, Button::patchLine },
        { 418, 666, -1 },
        { 422, 666, Button::next },
        { 445, 666, Button::next },
        { 450, 666, Button::rename },
        { 511, 666, Button::rename },
        { 512, 666, -1 },
        { 524, 666, Button::loadBank },
        { 595, 666, Button::loadBank },
        { 600, 666, Button::saveBank },
        { 671, 666, Button::saveBank },
        { 672, 666, -1 },
        { 300, 300, -1 },
    };
    for (const auto& p : probes)
        EXPECT_EQ (panel->buttonAt ({ p.x, p.y }), p.button) << p.x << ", " << p.y;
}

// The plain buttons only mark the press; a release off the button clears
// it and opens nothing, not even the file folder.
TEST_F (PanelTest, PressMarksAndReleaseOffTheButtonDoesNothing)
{
    // The program is checked after each press to show that plain buttons never step it.
    select (4);
    for (const int b : { Button::loadPatch, Button::savePatch, Button::rename, Button::loadBank, Button::saveBank })
    {
        const auto centre = panel->buttons[(size_t) b].getCentre();
        press (*panel, centre.x, centre.y);
        EXPECT_EQ (panel->pressed, b);
        EXPECT_EQ (processor.getCurrentProgram(), 4) << b;

        // Released at y 640, above the row, with the press recorded at the button's centre.
        release (*panel, centre.x, 640, centre.x, centre.y);
        EXPECT_EQ (panel->pressed, -1) << b;
        EXPECT_EQ (panel->chooser, nullptr) << b;
        EXPECT_FALSE (folder().exists()) << b;
    }

    // A press on empty space marks nothing, and its release changes nothing.
    press (*panel, 300, 300);
    EXPECT_EQ (panel->pressed, -1);
    release (*panel, 300, 300, 300, 300);
    EXPECT_EQ (panel->pressed, -1);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FALSE (inside (processor).programChangePending);
    EXPECT_FALSE (folder().exists());
}

// '<' and '>' step on the press, wrapping at either end, and the patch line
// follows at once; a release on them opens nothing but makes the folder.
TEST_F (PanelTest, ArrowsStepAndWrapOnThePress)
{
    struct Case
    {
        int from, button, to;
    };
    // From 0, '<' goes to 127, and from 127, '>' goes to 0; the other cases step by one without
    // wrapping.
    const Case cases[] = { { 0, Button::previous, 127 }, { 127, Button::next, 0 }, { 5, Button::previous, 4 }, { 5, Button::next, 6 }, { 126, Button::next, 127 }, { 1, Button::previous, 0 } };
    for (const auto& c : cases)
    {
        select (c.from);
        const auto centre = panel->buttons[(size_t) c.button].getCentre();
        press (*panel, centre.x, centre.y);
        EXPECT_EQ (panel->pressed, c.button);
        EXPECT_EQ (processor.getCurrentProgram(), c.to) << c.from << " " << c.button;
        // The step happens on the press itself and raises the pending flag at once.
        EXPECT_TRUE (inside (processor).programChangePending) << c.from << " " << c.button;
        EXPECT_EQ (panel->shownName, processor.getProgramName (c.to));

        release (*panel, centre.x, centre.y, centre.x, centre.y);
        EXPECT_EQ (panel->pressed, -1);
        EXPECT_EQ (processor.getCurrentProgram(), c.to);
        EXPECT_EQ (panel->chooser, nullptr);
    }
    // By now the releases on the arrows have created the file folder.
    EXPECT_TRUE (folder().isDirectory());
}

TEST_F (PanelTest, PatchMenuListsTheBankInColumnsOf32)
{
    inside (processor).bankName = "My bank";
    select (40);
    const auto menu = panel->makePatchMenu();

    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    // One section header, then one item per program.
    ASSERT_EQ (items.size(), (size_t) factorySize + 1);
    EXPECT_TRUE (items[0].isSectionHeader);
    EXPECT_EQ (items[0].text, "My bank");
    EXPECT_FALSE (items[0].shouldBreakAfter);
    for (int k = 0; k < factorySize; ++k)
    {
        const auto& item = items[(size_t) k + 1];
        EXPECT_EQ (item.itemID, k + 1);
        EXPECT_EQ (item.text, processor.getProgramName (k));
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.isTicked, k == 40) << k;
        // Column breaks after items 32, 64 and 96 make four columns of 32.
        EXPECT_EQ (item.shouldBreakAfter, k == 31 || k == 63 || k == 95) << k;
    }
}

// Item r selects program r - 1 (taken modulo the bank size); 0 is a
// dismissal.
TEST_F (PanelTest, PatchMenuResultSelectsTheItemsProgram)
{
    struct Case
    {
        int result, expected;
    };
    // E.g. 1 selects program 0 and 129 wraps to 0, while 0 or a negative result keeps program 9
    // and raises no pending flag.
    const Case cases[] = { { 1, 0 }, { 33, 32 }, { 128, 127 }, { 129, 0 }, { 0, 9 }, { -3, 9 } };
    for (const auto& c : cases)
    {
        select (9);
        panel->patchMenuResult (c.result);
        EXPECT_EQ (processor.getCurrentProgram(), c.expected) << c.result;
        EXPECT_EQ (inside (processor).programChangePending.load(), c.result >= 1) << c.result;
        EXPECT_EQ (panel->shownName, processor.getProgramName (c.expected)) << c.result;
    }
}

// Only OK renames, through the processor's rules; the patch line shows
// the new name once the poll has run.
TEST_F (PanelTest, RenameResult)
{
    select (6);
    const auto original = processor.getProgramName (6);
    struct Case
    {
        int result;
        const char* typed;
        juce::String expected;
    };
    // The cases run in order on one program: a cancel with text is ignored, a blank name is
    // refused, the third is trimmed with its comma made a blank, and the last cancel keeps that
    // name.
    const Case cases[] = {
        { 0, "Escaped", original },
        { 1, "   ", original },
        { 1, "  Warm, Pad  ", "Warm  Pad" },
        { 0, "Other", "Warm  Pad" },
    };
    for (const auto& c : cases)
    {
        panel->renameResult (c.result, c.typed);
        EXPECT_EQ (processor.getProgramName (6), c.expected) << c.typed;
        EXPECT_EQ (processor.isBankModified(), c.expected != original) << c.typed;
    }
    // shownName keeps the old name until the poll runs.
    EXPECT_EQ (panel->shownName, original);
    panel->timerCallback();
    EXPECT_EQ (panel->shownName, "Warm  Pad");
}

// A rename or a program change made by the host shows through the poll.
TEST_F (PanelTest, NamePollFollowsTheHost)
{
    select (0);
    // A host-side rename or program change reaches the patch line only when timerCallback runs.
    processor.changeProgramName (0, "From Host");
    EXPECT_NE (panel->shownName, "From Host");
    panel->timerCallback();
    EXPECT_EQ (panel->shownName, "From Host");

    processor.setCurrentProgram (50);
    panel->timerCallback();
    EXPECT_EQ (panel->shownName, processor.getProgramName (50));
}

TEST_F (PanelTest, BankMenuAndFactoryReload)
{
    DuloProcessor fresh;

    const auto ticks = [this] {
        std::vector<bool> ticked;
        const auto menu = panel->makeBankMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            ticked.push_back (it.getItem().isTicked);
        return ticked;
    };
    std::vector<juce::String> texts;
    const auto menu = panel->makeBankMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.push_back (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    // Two items: id 1 reloads the factory bank, and id 2 is the load-from-file entry.
    EXPECT_EQ (texts, (std::vector<juce::String> { "1 Factory bank (128 patches)", "2 Load bank file (.fxb)..." }));
    // The factory item is ticked while the bank is the untouched factory bank.
    EXPECT_EQ (ticks(), (std::vector<bool> { true, false }));

    select (20);
    processor.changeProgramName (20, "Changed");
    inside (processor).patches.removeRange (100, 28);
    inside (processor).bankName = "Mine";
    // After a rename, a cut from 128 to 100 programs and a new bank name, neither item is ticked.
    EXPECT_EQ (ticks(), (std::vector<bool> { false, false }));

    // Result 0 is a dismissal: the shortened bank and program 20 stay as they are.
    panel->bankMenuResult (0);
    EXPECT_EQ (processor.getNumPrograms(), 100);
    EXPECT_EQ (processor.getCurrentProgram(), 20);

    host.programChanges = 0;
    // The reload restores a fresh processor's 128 names, the factory bank name and an unmodified
    // state, selects program 0 and tells the host once.
    panel->bankMenuResult (1);
    ASSERT_EQ (processor.getNumPrograms(), factorySize);
    for (int k = 0; k < factorySize; ++k)
        EXPECT_EQ (processor.getProgramName (k), fresh.getProgramName (k)) << k;
    EXPECT_EQ (processor.bankName(), "DULO factory");
    EXPECT_FALSE (processor.isBankModified());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (inside (processor).programChangePending);
    EXPECT_EQ (host.programChanges, 1);
    EXPECT_EQ (ticks(), (std::vector<bool> { true, false }));
}

// Every handler given to a menu, dialog or chooser is dropped once the
// panel has gone.
TEST_F (PanelTest, ResultsArrivingAfterThePanelIsGoneAreDropped)
{
    select (3);
    inside (processor).bankModified = true;
    inside (processor).bankName = "Mine";
    // guarded wraps a member handler, and these copies outlive the panel; each call made after the
    // reset must do nothing.
    auto patchResult = panel->guarded (&DuloPanel::patchMenuResult);
    auto bankResult = panel->guarded (&DuloPanel::bankMenuResult);
    auto rename = panel->guarded (&DuloPanel::renameResult);

    panel.reset();
    // Each of these late calls would otherwise change the program, the bank or a name; the checks
    // below show that none did.
    patchResult (10);
    bankResult (1);
    rename (1, "Too Late");

    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_FALSE (inside (processor).programChangePending);
    EXPECT_TRUE (processor.isBankModified());
    EXPECT_EQ (processor.bankName(), "Mine");
    EXPECT_NE (processor.getProgramName (3), "Too Late");
}

// Sets a continuous parameter to the plain value at a fraction of its range
// and returns the value the processor holds.
float setFraction (DuloProcessor& processor, int index, float fraction)
{
    // Sets a normalised 0..1 value on the APVTS parameter with a host notification, then reads the
    // processor's raw plain value.
    auto* parameter = inside (processor).apvts.getParameter (Dulo::paramDefs[(size_t) index].id);
    parameter->setValueNotifyingHost (fraction);
    return inside (processor).rawValues[(size_t) index]->load();
}

// A cancelled chooser (no file) changes nothing; a saved patch captures the
// current values first and, loaded back later, brings them back with its
// name and a trim of 1.
TEST_F (PanelTest, PatchFileSavedAndLoadedBack)
{
    // The folder is made first so the save can write into it.
    ASSERT_TRUE (folder().createDirectory());
    const int volume = Dulo::require ("Osc1Volume");
    select (7);
    const auto name = processor.getProgramName (7);
    // Changes the live value without touching patch 7's stored values.
    const float saved = setFraction (processor, volume, 0.25f);

    // Empty Files, as from a cancelled chooser, neither save nor load anything.
    panel->savePatchTo (juce::File());
    panel->loadPatchFrom (juce::File());
    EXPECT_FALSE (processor.isBankModified());
    // The stored value still differs, which shows nothing was captured.
    EXPECT_NE (processor.patchAt (7)->values[(size_t) volume], saved);

    // The .txt extension becomes .dulopatch; saving copies the live value into patch 7 and marks
    // the bank modified.
    panel->savePatchTo (folder().getChildFile ("Night.txt"));
    const auto file = folder().getChildFile ("Night.dulopatch");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (processor.isBankModified());
    EXPECT_EQ (processor.patchAt (7)->values[(size_t) volume], saved);

    // Resets the modified flag and changes the trim, name and live value, then clears the pending
    // flag and host counter, so the load's own effects stand out.
    inside (processor).bankModified = false;
    inside (processor).patches.getReference (7).trim = 0.5f;
    processor.changeProgramName (7, "Other");
    setFraction (processor, volume, 0.75f);
    inside (processor).programChangePending = false;
    host.programChanges = 0;

    // Loading restores the saved name and live value into the current program, resets its trim to
    // 1, marks the bank modified, raises the pending flag and tells the host once.
    panel->loadPatchFrom (file);
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (processor.getProgramName (7), name);
    EXPECT_EQ (processor.patchAt (7)->trim, 1.0f);
    EXPECT_EQ (inside (processor).rawValues[(size_t) volume]->load(), saved);
    EXPECT_TRUE (processor.isBankModified());
    EXPECT_TRUE (inside (processor).programChangePending);
    EXPECT_EQ (host.programChanges, 1);
}

// A saved bank takes the file's name; loaded back it replaces the bank and
// selects program 1; a missing file changes nothing.
TEST_F (PanelTest, BankFileSavedAndLoadedBack)
{
    ASSERT_TRUE (folder().createDirectory());
    const int volume = Dulo::require ("Osc1Volume");
    select (2);
    const float saved = setFraction (processor, volume, 0.25f);

    // An empty File saves nothing and keeps the factory bank name.
    panel->saveBankTo (juce::File());
    EXPECT_FALSE (processor.isBankModified());
    EXPECT_EQ (processor.bankName(), "DULO factory");

    // The .bin extension becomes .fxb, the bank takes the file's name, and patch 2 captures the
    // live value.
    panel->saveBankTo (folder().getChildFile ("My Set.bin"));
    const auto file = folder().getChildFile ("My Set.fxb");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.bankName(), "My Set");
    EXPECT_TRUE (processor.isBankModified());
    EXPECT_EQ (processor.patchAt (2)->values[(size_t) volume], saved);
    const auto names = [this] {
        juce::StringArray all;
        for (int k = 0; k < processor.getNumPrograms(); ++k)
            all.add (processor.getProgramName (k));
        return all;
    };
    const auto savedNames = names();

    // A factory reload, a rename, a new bank name and program 5 give a state that differs from the
    // saved file.
    panel->bankMenuResult (1);
    processor.changeProgramName (0, "Renamed");
    inside (processor).bankName = "Before";
    select (5);
    // A missing file leaves the bank name and the program untouched.
    panel->loadBankFrom (folder().getChildFile ("Missing.fxb"));
    EXPECT_EQ (processor.bankName(), "Before");
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    host.programChanges = 0;
    // The load brings back the saved names, bank name and captured value, selects program 0 and
    // tells the host once.
    panel->loadBankFrom (file);
    EXPECT_EQ (names(), savedNames);
    EXPECT_EQ (processor.bankName(), "My Set");
    EXPECT_TRUE (processor.isBankModified());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (inside (processor).programChangePending);
    EXPECT_EQ (host.programChanges, 1);
    EXPECT_EQ (processor.patchAt (2)->values[(size_t) volume], saved);
}

// The patch line shows the number (three digits at least), two blanks and
// the name; the pressed button's face darkens to grey.
TEST_F (PanelTest, PaintsTheRowAndThePatchLine)
{
    select (0);
    // Two snapshots that differ only in the selected program.
    const auto first = shot();
    select (11);
    const auto twelfth = shot();

    const auto line = panel->buttons[Button::patchLine];
    int changed = 0;
    int changedElsewhere = 0;
    for (int y = 0; y < 690; ++y)
        for (int x = 0; x < 690; ++x)
        {
            const bool differs = first.getPixelAt (x, y) != twelfth.getPixelAt (x, y);
            (line.contains (x, y) ? changed : changedElsewhere) += differs ? 1 : 0;
        }
    // At least 50 pixels inside the patch line change, and none change outside it.
    EXPECT_GT (changed, 50);
    EXPECT_EQ (changedElsewhere, 0);

    // Unpressed: a face pixel of the load-patch button, a pixel on its left edge, and a pixel
    // inside the patch line.
    EXPECT_EQ (first.getPixelAt (24, 659), DuloArt::boxColour);
    EXPECT_EQ (first.getPixelAt (16, 667), juce::Colour (0xff6a6a6a));
    EXPECT_EQ (first.getPixelAt (409, 660), DuloArt::boxColour);

    const auto centre = panel->buttons[Button::loadPatch].getCentre();
    press (*panel, centre.x, centre.y);
    const auto pressedShot = shot();
    // Pressed, the load-patch face turns 0xff3a3a3a, while its edge pixel and the save-patch face
    // stay as they were.
    EXPECT_EQ (pressedShot.getPixelAt (24, 659), juce::Colour (0xff3a3a3a));
    EXPECT_EQ (pressedShot.getPixelAt (16, 667), juce::Colour (0xff6a6a6a));
    EXPECT_EQ (pressedShot.getPixelAt (100, 659), DuloArt::boxColour);
}
// The line reads the program number with at least three digits, two
// blanks and the name, centred in the button less 6 pixels at each side.
TEST_F (PanelTest, PatchLineNumberAndName)
{
    const auto first = *processor.patchAt (0);
    // Grows the bank to 1000 copies so that a four-digit number can be shown.
    while (processor.getNumPrograms() < 1000)
        inside (processor).patches.add (first);

    struct Case
    {
        int program;
        const char* expected;
    };
    // Program 0 reads 001, 11 reads 012 and 999 reads 1000, so the number is the index plus one,
    // padded to at least three digits.
    const Case cases[] = { { 0, "001  Same" }, { 11, "012  Same" }, { 999, "1000  Same" } };
    for (const auto& c : cases)
    {
        processor.changeProgramName (c.program, "Same");
        select (c.program);
        const auto drawn = shot();

        // A reference image drawn with the same colours and font, and the text fitted into the
        // patch line's x 204..417 narrowed by 6 on each side, which gives x 210 and width 202.
        juce::Image expected (juce::Image::ARGB, 690, 690, true);
        {
            juce::Graphics g (expected);
            g.fillAll (DuloArt::boxColour);
            g.setColour (DuloArt::textColour);
            g.setFont (DuloArt::editorFont (12.0f));
            g.drawFittedText (c.expected, { 210, 656, 202, 22 }, juce::Justification::centred, 1, 0.7f);
        }
        int differing = 0;
        // Compares a band just around the text; every pixel must match exactly.
        for (int y = 659; y < 675; ++y)
            for (int x = 208; x < 414; ++x)
                differing += drawn.getPixelAt (x, y) == expected.getPixelAt (x, y) ? 0 : 1;
        EXPECT_EQ (differing, 0) << c.expected;
    }
}
} // namespace
