#include "PluginEditor.h"

#include "PluginEditorArt.h"
#include "PluginEditorBankFile.h"
#include "PluginEditorLayout.h"
#include "PluginEditorPatchFile.h"
#include "PluginProcessor.h"

namespace
{
namespace Button = Dulo::PanelButton;

constexpr int programsPerColumn = 32;

const juce::Colour pressedColour { 0xff3a3a3a };
const juce::Colour outlineColour { 0xff6a6a6a };

// Program number (at least three digits), two blanks, then the name.
juce::String patchLineText (int program, const juce::String& name)
{
    return juce::String (program + 1).paddedLeft ('0', 3) + "  " + name;
}
} // namespace

// Background, then each button's face, outline and label, then the patch
// line's text.
void DuloPanel::paint (juce::Graphics& g)
{
    g.drawImage (background, 0, 0, Dulo::panelSize, Dulo::panelSize, 0, 0, Dulo::panelSize, Dulo::panelSize);

    g.setFont (DuloArt::editorFont (11.0f));
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto r = buttons[i].toFloat();
        g.setColour ((int) i == pressed ? pressedColour : DuloArt::boxColour);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (outlineColour);
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (DuloArt::textColour);
        g.drawText (Dulo::panelButtons[i].label, buttons[i], juce::Justification::centred, true);
    }

    g.setFont (DuloArt::editorFont (12.0f));
    g.drawFittedText (patchLineText (processor.getCurrentProgram(), shownName),
                      buttons[Button::patchLine].withTrimmedLeft (6).withTrimmedRight (6),
                      juce::Justification::centred, 1, 0.7f);
}

// Picks up a renamed or newly selected program's name.
void DuloPanel::timerCallback()
{
    const auto name = processor.getProgramName (processor.getCurrentProgram());
    if (name == shownName)
        return;

    shownName = name;
    repaint (buttons[Button::patchLine]);
}

int DuloPanel::buttonAt (juce::Point<int> point) const
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].contains (point))
            return (int) i;
    return -1;
}

// '<', '>' and the patch line act on the press; the others only mark it.
void DuloPanel::mouseDown (const juce::MouseEvent& event)
{
    const int i = buttonAt (event.getPosition());
    if (i < 0)
        return;

    pressed = i;
    repaint (buttons[(size_t) i]);

    if (i == Button::previous)
        stepProgram (-1);
    else if (i == Button::next)
        stepProgram (1);
    else if (i == Button::patchLine)
        patchMenu();
}

// A release over the pressed button makes sure the file folder exists and
// opens what the button stands for.
void DuloPanel::mouseUp (const juce::MouseEvent& event)
{
    const int b = pressed;
    pressed = -1;
    if (b < 0)
        return;

    const auto& area = buttons[(size_t) b];
    repaint (area);
    if (! area.contains (event.getPosition()))
        return;

    fileFolder().createDirectory();

    const auto extension = juce::String (".") + Dulo::patchFileExtension;
    const auto bankExtension = juce::String (".") + Dulo::bankFileExtension;
    switch (b)
    {
        case Button::loadPatch:
            openChooser ("Load patch", fileFolder(), "*" + extension,
                         juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, &DuloPanel::loadPatchFile);
            break;
        case Button::savePatch:
            openChooser ("Save patch", fileFolder().getChildFile (juce::File::createLegalFileName (shownName) + extension),
                         "*" + extension, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                         &DuloPanel::savePatchFile);
            break;
        case Button::rename:
            renamePatch();
            break;
        case Button::loadBank:
            bankMenu();
            break;
        case Button::saveBank:
            openChooser ("Save bank",
                         fileFolder().getChildFile (juce::File::createLegalFileName (processor.bankName()) + bankExtension),
                         "*" + bankExtension, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                         &DuloPanel::saveBankFile);
            break;
        default:
            break;
    }
}

juce::File DuloPanel::fileFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("DULO");
}

// The previous chooser goes before the new one opens.
void DuloPanel::openChooser (const juce::String& title, const juce::File& start, const juce::String& pattern,
                             int flags, void (DuloPanel::*callback) (const juce::FileChooser&))
{
    chooser.reset();
    chooser = std::make_unique<juce::FileChooser> (title, start, pattern);
    chooser->launchAsync (flags, guarded (callback));
}

void DuloPanel::selectProgram (int index)
{
    processor.setCurrentProgram (index);
    shownName = processor.getProgramName (processor.getCurrentProgram());
    repaint (buttons[Button::patchLine]);
}

// One program back or on, wrapping at either end of the bank.
void DuloPanel::stepProgram (int delta)
{
    const int n = processor.getNumPrograms();
    if (n < 1)
        return;
    selectProgram ((processor.getCurrentProgram() + n + delta) % n);
}

juce::PopupMenu DuloPanel::makePatchMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (processor.bankName());

    const int current = processor.getCurrentProgram();
    const auto patches = processor.bankPatches();
    for (int k = 0; k < patches.size(); ++k)
    {
        if (k > 0 && k % programsPerColumn == 0)
            menu.addColumnBreak();
        menu.addItem (k + 1, patches.getReference (k).name, true, k == current);
    }
    return menu;
}

void DuloPanel::patchMenu()
{
    makePatchMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (buttons[Button::patchLine])),
                                   guarded (&DuloPanel::patchMenuResult));
}

void DuloPanel::patchMenuResult (int result)
{
    const int n = processor.getNumPrograms();
    if (result < 1 || n < 1)
        return;
    selectProgram ((result - 1 + n) % n);
}

// The dialog deletes itself when dismissed, after its callback has read
// the typed name.
void DuloPanel::renamePatch()
{
    auto* dialog = new juce::AlertWindow ("Rename patch",
                                          "Name for patch " + juce::String (processor.getCurrentProgram() + 1) + ":",
                                          juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", shownName);
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [done = guarded (&DuloPanel::renameResult),
                                  window = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result) {
                                     if (window != nullptr)
                                         done (result, window->getTextEditorContents ("name"));
                                 }),
                             true);
}

// The processor trims the name, turns commas into blanks and ignores a
// blank one; the name poll then shows it.
void DuloPanel::renameResult (int result, const juce::String& typed)
{
    if (result == 1)
        processor.changeProgramName (processor.getCurrentProgram(), typed);
}

juce::PopupMenu DuloPanel::makeBankMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Factory bank (128 patches)", true, ! processor.isBankModified());
    menu.addItem (2, "Load bank file (.fxb)...", true, false);
    return menu;
}

void DuloPanel::bankMenu()
{
    makeBankMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (buttons[Button::loadBank])),
                                  guarded (&DuloPanel::bankMenuResult));
}

// 1: the factory bank again, without asking, program 1 selected;
// 2: a bank file chosen in the file folder.
void DuloPanel::bankMenuResult (int result)
{
    if (result == 1)
        processor.restoreFactoryBank();
    else if (result == 2)
        openChooser ("Load bank", fileFolder(), "*." + juce::String (Dulo::bankFileExtension),
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, &DuloPanel::loadBankFile);
}

void DuloPanel::showError (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "DULO", message);
}

void DuloPanel::savePatchFile (const juce::FileChooser& c) { savePatchTo (c.getResult()); }
void DuloPanel::loadPatchFile (const juce::FileChooser& c) { loadPatchFrom (c.getResult()); }
void DuloPanel::saveBankFile (const juce::FileChooser& c) { saveBankTo (c.getResult()); }
void DuloPanel::loadBankFile (const juce::FileChooser& c) { loadBankFrom (c.getResult()); }

// The current values are captured and the bank marked modified even when
// the write then fails.
void DuloPanel::savePatchTo (const juce::File& file)
{
    if (file == juce::File())
        return;

    const auto error = Dulo::savePatchFile (file, processor.captureCurrentPatch());
    if (error.isNotEmpty())
        showError (error);
}

// The file is read over the current patch holding the current values; only
// a successful read replaces the patch and reapplies it.
void DuloPanel::loadPatchFrom (const juce::File& file)
{
    const auto outcome = Dulo::loadPatchFile (file, processor.currentPatch());
    if (outcome.loaded)
        processor.replaceCurrentPatch (outcome.patch);
    else if (outcome.error.isNotEmpty())
        showError (outcome.error);
}

// As when saving a patch, the current values are captured first.
void DuloPanel::saveBankTo (const juce::File& file)
{
    if (file == juce::File())
        return;

    processor.captureCurrentPatch();
    const auto outcome = Dulo::saveBankFile (file, processor.bankPatches(), processor.getCurrentProgram());
    if (outcome.saved)
        processor.nameBank (outcome.bankName);
    else if (outcome.error.isNotEmpty())
        showError (outcome.error);
}

// A bank that fails to load changes nothing.
void DuloPanel::loadBankFrom (const juce::File& file)
{
    const auto outcome = Dulo::loadBankFile (file, processor.factoryTrims());
    if (outcome.loaded)
        processor.replaceBank (outcome.patches, outcome.bankName);
    else if (outcome.error.isNotEmpty())
        showError (outcome.error);
}
