#pragma once

namespace juce
{
class AudioProcessorEditor;
}

/** Has the processor's open editor take a height just loaded from a saved
    state. The editor alone knows how it sizes itself, so the editor defines
    this function; the state code only brings the call to the message thread,
    where it must run. */
void resizeEditorAfterLoad (juce::AudioProcessorEditor& editor, int height);
