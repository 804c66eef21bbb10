// Draws the editor of a fresh processor, as a host would show it, into PNG
// files for looking at the layout:
//   dulo_shot <output folder>
// writes editor_690.png (unscaled) and editor_1380.png (scaled by 2).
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
    if (argc != 2)
    {
        std::cerr << "usage: dulo_shot <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    DuloProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    bool ok = true;
    for (const int width : { 690, 1380 })
    {
        editor->setSize (width, width);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        const auto file = folder.getChildFile ("editor_" + juce::String (width) + ".png");
        ok = writePng (shot, file) && ok;
        std::cout << (ok ? "wrote " : "failed to write ") << file.getFullPathName() << "\n";
    }
    return ok ? 0 : 1;
}
