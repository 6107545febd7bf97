#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VelmorinAudioProcessor;
class Meter;
class RotaryTick;
class SliderLookAndFeel;
class EditorTextButton;

/** The editor's whole content: the fixed-size design (the background
    picture's size) with the six controls bound to the parameters, the peak
    meter and the value pop-up. The editor scales it as a whole, so every
    position here is in design pixels and set once.

    The attachment lists are declared after every control, so each attachment
    is destroyed while its control still exists. The look-and-feel objects are
    destroyed before the sliders and the meter, so the destructor first takes
    every look-and-feel off the children.
*/
class EditorBase : public juce::Component,
                   public juce::Button::Listener,
                   public juce::Label::Listener,
                   public juce::Slider::Listener,
                   public juce::ComboBox::Listener
{
public:
    explicit EditorBase (VelmorinAudioProcessor& processor);
    ~EditorBase() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;

    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** Shows the value of the control named after a parameter just above it,
        or hides the pop-up for an unnamed control or while a state is restored. */
    void showValue (juce::Component* control);

    /** The design size, from the background picture. */
    int baseWidth = 0;
    int baseHeight = 0;

private:
    void loadImages();
    void addRotary (juce::Slider& knob, const juce::String& parameterID, int x, int y, int size);
    void addImageToggle (juce::ImageButton& button, const juce::String& parameterID, juce::Image& offImage,
                         juce::Image& onImage, juce::Rectangle<int> bounds, bool initialState);
    void addLinear (juce::Slider& slider, const juce::String& parameterID, juce::Slider::SliderStyle style,
                    juce::LookAndFeel* sliderLookAndFeel);

    VelmorinAudioProcessor& pluginProcessor;

    juce::Image backgroundImage;
    juce::Image activeOffImage;
    juce::Image activeOnImage;
    juce::Image scaledBackground; // the background at the last paint's scale

    juce::Slider widthSlider;
    juce::Slider gainSlider;
    juce::Slider airKnob;
    juce::Slider bassKnob;
    juce::ImageButton activeButton { juce::String() };
    juce::Label valueLabel { juce::String(), juce::String() };

    std::unique_ptr<Meter> meter;
    std::unique_ptr<RotaryTick> rotaryLookAndFeel;
    std::unique_ptr<SliderLookAndFeel> verticalSliderLookAndFeel;
    std::unique_ptr<SliderLookAndFeel> horizontalSliderLookAndFeel;
    std::unique_ptr<EditorTextButton> comboLookAndFeel;

    juce::ComboBox loudTypeBox { juce::String() };

    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboBoxAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorBase)
};
