#pragma once

#include <juce_core/juce_core.h>

// A fresh folder under the system's temporary folder, deleted with the
// object; its name is its own, as CTest runs the tests in parallel
// processes.
struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("dulo_test_" + juce::Uuid().toString());

    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};
