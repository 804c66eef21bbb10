#pragma once

#include "PluginEditorControl.h"
#include "PluginEditorLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

class DuloProcessor;

// The editor's whole content, laid out in a fixed 690 x 690 space: the
// background image, one image-drawn control per layout row (the key-range
// bars brought above the keyboard picture), the patch and bank button row
// and the tooltip window. It polls the current program's name every 100 ms.
//
// The button row: a press on '<' or '>' steps the program at once (wrapping),
// a press on the patch line opens the patch menu; the other buttons act when
// released over the button they were pressed on. Menus, dialogs and file
// choosers answer later, through handlers that are dropped once the panel
// is gone.
class DuloPanel : public juce::Component, private juce::Timer
{
public:
    explicit DuloPanel (DuloProcessor& p);
    ~DuloPanel() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The button (a Dulo::PanelButton) holding the point, -1 for none.
    int buttonAt (juce::Point<int> point) const;

    // The patch menu: the bank name as header, then every program (its
    // number as id), 32 to a column, the current one ticked.
    juce::PopupMenu makePatchMenu();
    void patchMenu();
    void patchMenuResult (int result);

    // The rename dialog; its result comes with the text of its editor "name".
    void renamePatch();
    void renameResult (int result, const juce::String& typed);

    // The bank menu: 1 the factory bank (ticked while unmodified), 2 a bank file.
    juce::PopupMenu makeBankMenu() const;
    void bankMenu();
    void bankMenuResult (int result);

    void showError (const juce::String& message);

    // The file choosers' callbacks; each hands the chosen file (none when
    // cancelled) to the action below it.
    void savePatchFile (const juce::FileChooser& c);
    void loadPatchFile (const juce::FileChooser& c);
    void saveBankFile (const juce::FileChooser& c);
    void loadBankFile (const juce::FileChooser& c);

    // Patch and bank files: a file that is read or written applies to the
    // bank; a failure is shown in the error box.
    void savePatchTo (const juce::File& file);
    void loadPatchFrom (const juce::File& file);
    void saveBankTo (const juce::File& file);
    void loadBankFrom (const juce::File& file);

    // Documents/DULO, where every file chooser starts.
    static juce::File fileFolder();

    // A handler that does nothing once the panel has been deleted.
    template <typename... Args>
    std::function<void (Args...)> guarded (void (DuloPanel::*handler) (Args...))
    {
        return [safe = juce::Component::SafePointer<DuloPanel> (this), handler] (Args... args) {
            if (auto* panel = safe.getComponent())
                (panel->*handler) (args...);
        };
    }

    juce::OwnedArray<ArtControl> controls;
    DuloProcessor& processor;
    juce::Image background;
    std::array<juce::Rectangle<int>, Dulo::PanelButton::count> buttons;
    int pressed = -1; // the Dulo::PanelButton held down, -1 for none
    juce::String shownName;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::TooltipWindow tooltips;

private:
    void openChooser (const juce::String& title, const juce::File& start, const juce::String& pattern,
                      int flags, void (DuloPanel::*callback) (const juce::FileChooser&));
    void stepProgram (int delta);
    void selectProgram (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuloPanel)
};

// The plug-in window: square, 345 to 1380 pixels wide, showing the panel
// scaled uniformly by width / 690. Its corner resizer scales with the panel:
// JUCE's own keeps 18 pixels at every size and covered part of SAVE BANK
// below 690 pixels, while 18 panel units fit beside and below the button row
// at any size.
class DuloEditor : public juce::AudioProcessorEditor
{
public:
    explicit DuloEditor (DuloProcessor& p);
    ~DuloEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    DuloPanel panel;
    juce::ComponentBoundsConstrainer sizeLimits;
    juce::ResizableCornerComponent corner { this, &sizeLimits };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuloEditor)
};
