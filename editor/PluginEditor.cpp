#include "PluginEditor.h"

#include "EditorBase.h"
#include "processor/EditorResize.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr int openingHeight = 512;
constexpr int smallestSide = 256;
} // namespace

VelmorinAudioProcessorEditor::VelmorinAudioProcessorEditor (VelmorinAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), pluginProcessor (processorToEdit)
{
    basePanel = std::make_unique<EditorBase> (pluginProcessor);
    basePanel->setBounds (0, 0, basePanel->baseWidth, basePanel->baseHeight);

    aspectRatio = (float) basePanel->baseWidth / (float) basePanel->baseHeight;
    getConstrainer()->setFixedAspectRatio ((double) aspectRatio);

    // setSize ignores the constrainer; the resize limits below bring a saved
    // height that is out of range (or negative) back into it.
    const int savedHeight = pluginProcessor.uiHeight;
    if (savedHeight != 0)
        setSize (widthForHeight (savedHeight), savedHeight);
    else
        setSize ((int) (aspectRatio * (double) openingHeight), openingHeight);

    setResizable (true, true);
    setResizeLimits (smallestSide, smallestSide, basePanel->baseWidth, basePanel->baseHeight);

    addAndMakeVisible (*basePanel);
}

VelmorinAudioProcessorEditor::~VelmorinAudioProcessorEditor() { basePanel.reset(); }

int VelmorinAudioProcessorEditor::widthForHeight (int height) const noexcept
{
    // Near the top of int the product rounds up past it; a negative height
    // gives no width, as setSize would make of it anyway.
    constexpr auto widest = (float) (1 << 30);
    return (int) juce::jlimit (0.0f, widest, (float) height * aspectRatio);
}

void VelmorinAudioProcessorEditor::paint (juce::Graphics&)
{
    // The panel covers the whole window; painting only records the size.
    if (isVisible())
        pluginProcessor.uiHeight = getHeight();
}

void VelmorinAudioProcessorEditor::resized()
{
    const auto width = getLocalBounds().getWidth();

    if (width == 0 || basePanel == nullptr)
        return;

    // One factor from the width alone scales the whole design uniformly.
    basePanel->setTransform (juce::AffineTransform::scale ((float) width / (float) basePanel->baseWidth));
}

// The processor hands its open editor a loaded height here, on the message thread.
void resizeEditorAfterLoad (juce::AudioProcessorEditor& editor, int height)
{
    auto* ours = dynamic_cast<VelmorinAudioProcessorEditor*> (&editor);

    if (ours == nullptr)
        return;

    // `aspectRatio` times the height in width, within the editor's own size
    // limits, which setSize alone would not apply.
    auto bounds = ours->getBounds().withSize (ours->widthForHeight (height), height);

    if (auto* constrainer = ours->getConstrainer())
        constrainer->checkBounds (bounds, ours->getBounds(), bounds, false, false, false, false);

    ours->setSize (bounds.getWidth(), bounds.getHeight());
}
