// Draws the editor of a fresh processor, as a host would show it, into PNG
// files for looking at the layout:
//   dulo_shot <output folder> [program]
// writes editor_345.png, editor_690.png (unscaled) and editor_1380.png,
// showing the given factory program (0..127) or the first.
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    const int program = argc == 3 ? juce::String (argv[2]).getIntValue() : 0;
    if (argc < 2 || argc > 3 || ! juce::isPositiveAndBelow (program, 128))
    {
        std::cerr << "usage: dulo_shot <output folder> [program 0..127]\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    DuloProcessor processor;
    processor.setCurrentProgram (program);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    bool ok = true;
    for (const int width : { 345, 690, 1380 })
    {
        editor->setSize (width, width);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        const auto file = folder.getChildFile ("editor_" + juce::String (width) + ".png");
        ok = writePng (shot, file) && ok;
        std::cout << (ok ? "wrote " : "failed to write ") << file.getFullPathName() << "\n";
    }
    return ok ? 0 : 1;
}
