/*
 * Builds the plug-in's panel on top of the processor's parameters. Each knob, slider and toggle is
 * named after its parameter ID, attached to the parameter tree and listened to by this editor.
 * Hovering over or changing any of them shows a value pop-up above it. All pictures are decoded
 * through EditorPictures before any control is made. The destructor detaches the look-and-feel
 * objects from the editor and its direct children. paint draws the background and, when the
 * physical pixel scale is below 1, caches a copy rescaled to the window.
 */
#include "EditorBase.h"

#include "EditorPictures.h"
#include "EditorTextButton.h"
#include "Meter.h"
#include "PanelDesign.h"
#include "RotaryTick.h"
#include "SliderLookAndFeel.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// Magnitudes below this show as zero, so a value a rounding step off zero
// never reads as "-0.000".
constexpr float smallestShownMagnitude = 1.0e-4f;
} // namespace

EditorBase::EditorBase (VelmorinAudioProcessor& processor) : pluginProcessor (processor)
{
    // Must come first: addImageToggle uses the active pictures, and the base size comes from the
    // background.
    loadImages();

    rotaryLookAndFeel = std::make_unique<RotaryTick>();

    verticalSliderLookAndFeel =
        std::make_unique<SliderLookAndFeel> (BinaryData::VerticalSlider_png, BinaryData::VerticalSlider_pngSize);
    verticalSliderLookAndFeel->setColour (juce::Slider::trackColourId, PanelDesign::sliderTrack);

    horizontalSliderLookAndFeel =
        std::make_unique<SliderLookAndFeel> (BinaryData::HorizontalSlider_png, BinaryData::HorizontalSlider_pngSize);
    horizontalSliderLookAndFeel->setColour (juce::Slider::trackColourId, PanelDesign::sliderTrack);

    // The combo box's look-and-feel also colours the pop-up menu that the box opens.
    comboLookAndFeel = std::make_unique<EditorTextButton>();
    comboLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, PanelDesign::menuBackground);
    comboLookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, PanelDesign::menuHighlightBackground);
    comboLookAndFeel->setColour (juce::PopupMenu::textColourId, PanelDesign::menuText);
    comboLookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, PanelDesign::menuHighlightText);
    comboLookAndFeel->setColour (juce::ComboBox::backgroundColourId, PanelDesign::boxBackground);
    comboLookAndFeel->setColour (juce::ComboBox::textColourId, PanelDesign::boxText);
    comboLookAndFeel->setColour (juce::ComboBox::arrowColourId, PanelDesign::boxArrow);

    // Added before the controls, so every control added later lies in front of it where they
    // overlap.
    meter = std::make_unique<Meter> (&pluginProcessor);
    meter->setBounds (PanelDesign::meterBounds);
    addAndMakeVisible (*meter);

    rotaryLookAndFeel->setColour (juce::Slider::thumbColourId, PanelDesign::knobBar);
    rotaryLookAndFeel->setColour (juce::Slider::trackColourId, PanelDesign::knobLine);

    // A knob is square: addRotary takes its corner and its side.
    using PanelDesign::airKnobBounds, PanelDesign::bassKnobBounds;
    // Only the width of each knob's bounds is used, as the side of the square.
    addRotary (airKnob, ParameterIds::air, airKnobBounds.getX(), airKnobBounds.getY(), airKnobBounds.getWidth());
    addRotary (bassKnob, ParameterIds::bass, bassKnobBounds.getX(), bassKnobBounds.getY(), bassKnobBounds.getWidth());

    // The button starts off; the attachment created inside addImageToggle then sets it to the
    // parameter's value.
    addImageToggle (activeButton, ParameterIds::active, activeOffImage, activeOnImage, PanelDesign::activeButtonBounds,
                    false);

    // addLinear sets no bounds, so they are set here afterwards.
    addLinear (gainSlider, ParameterIds::gain, juce::Slider::LinearVertical, verticalSliderLookAndFeel.get());
    gainSlider.setBounds (PanelDesign::gainSliderBounds);

    addLinear (widthSlider, ParameterIds::stereoWidth, juce::Slider::LinearHorizontal,
               horizontalSliderLookAndFeel.get());
    widthSlider.setBounds (PanelDesign::widthSliderBounds);

    // Item n stands for Loud Type n: the attachment maps index 0..4 onto the parameter.
    int itemId = 1;
    // IDs start at 1 because a JUCE combo box uses ID 0 to mean no selection.
    for (auto* name : PanelDesign::loudTypeNames)
        loudTypeBox.addItem (name, itemId++);
    loudTypeBox.setJustificationType (juce::Justification::centred);
    // comboBoxChanged does nothing, and the box has no name, so it never shows the value pop-up.
    loudTypeBox.addListener (this);
    loudTypeBox.setBounds (PanelDesign::loudTypeBoxBounds);
    loudTypeBox.setLookAndFeel (comboLookAndFeel.get());
    addAndMakeVisible (loudTypeBox);
    // The attachment is made after the items exist, so it can select the item for the parameter's
    // current value.
    comboBoxAttachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (pluginProcessor.parameters,
                                                                                         ParameterIds::loudType,
                                                                                         loudTypeBox));

    // The attachments' first updates may have shown the pop-up; it opens hidden,
    // topmost, and never takes the mouse from the control beneath it.
    valueLabel.setColour (juce::Label::backgroundColourId, PanelDesign::valueLabelBackground);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (valueLabel);
    valueLabel.setVisible (false);
    // Listening with the children included makes mouseEnter and mouseExit fire for every control,
    // with the control as event.eventComponent.
    addMouseListener (this, true);
    valueLabel.setFont (juce::Font (PanelDesign::valueLabelFontHeight, juce::Font::plain));
    // The size is fixed here; showValue only moves the pop-up.
    valueLabel.setSize (PanelDesign::valueLabelWidth, PanelDesign::valueLabelHeight);
}

EditorBase::~EditorBase()
{
    // The look-and-feel objects are destroyed before the controls that use them.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // Clears the editor's own look-and-feel after the default one.
    setLookAndFeel (nullptr);

    // Only direct children are visited; their own children keep their look-and-feel.
    for (int i = 0; i < getNumChildComponents(); ++i)
        getChildComponent (i)->setLookAndFeel (nullptr);
}

void EditorBase::paint (juce::Graphics& g)
{
    // The panel is drawn scaled to the window. Scaling the full-size
    // background on every paint (every meter frame repaints what lies under
    // the meter) costs far more than copying a copy made at the window's
    // scale, which is made again only when the scale changes.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // At a scale of 1 or more, or without a background, the full picture is drawn at the origin
    // and the context's transform does any scaling.
    if (scale >= 1.0f || ! backgroundImage.isValid())
    {
        g.drawImageAt (backgroundImage, 0, 0, false);
        return;
    }

    // For example, a 1000 px wide background at scale 0.5 gives a 500 px copy.
    const auto width = juce::roundToInt ((float) backgroundImage.getWidth() * scale);
    const auto height = juce::roundToInt ((float) backgroundImage.getHeight() * scale);
    // A scale small enough to round to zero pixels draws nothing.
    if (width < 1 || height < 1)
        return;

    // The copy is rescaled only when its size no longer matches, so steady repaints reuse it.
    if (scaledBackground.getWidth() != width || scaledBackground.getHeight() != height)
        scaledBackground = backgroundImage.rescaled (width, height, juce::Graphics::highResamplingQuality);

    // Scaling by base over scaled size (1000 / 500 = 2 in the example) maps the copy back to
    // logical coordinates. The context's 0.5 then draws it one picture pixel per device pixel.
    g.drawImageTransformed (scaledBackground,
                            juce::AffineTransform::scale ((float) backgroundImage.getWidth() / (float) width,
                                                          (float) backgroundImage.getHeight() / (float) height),
                            false);
}

void EditorBase::loadImages()
{
    // Every picture the editor draws, the meter's and the sliders' too, is
    // decoded here at once, and only the first editor of a process decodes.
    EditorPictures::prepareAll();

    backgroundImage = EditorPictures::get (BinaryData::Backround_png, BinaryData::Backround_pngSize);
    activeOffImage = EditorPictures::get (BinaryData::Active_Off_png, BinaryData::Active_Off_pngSize);
    activeOnImage = EditorPictures::get (BinaryData::Active_On_png, BinaryData::Active_On_pngSize);

    // The editor's base size is the background picture's size.
    baseWidth = backgroundImage.getWidth();
    baseHeight = backgroundImage.getHeight();
}

void EditorBase::addRotary (juce::Slider& knob, const juce::String& parameterID, int x, int y, int size)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // No text box; the value is shown by the pop-up instead.
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setLookAndFeel (rotaryLookAndFeel.get());
    // The final true stops the knob at both ends instead of wrapping around.
    knob.setRotaryParameters (PanelDesign::knobStartAngle, PanelDesign::knobEndAngle, true);
    // showValue looks the parameter up by this name; an unnamed component shows no value.
    knob.setName (parameterID);
    addAndMakeVisible (knob);
    knob.setBounds (x, y, size, size);
    // sliderValueChanged shows the value on every change, including changes from dragging.
    knob.addListener (this);
    sliderAttachments.add (
        new juce::AudioProcessorValueTreeState::SliderAttachment (pluginProcessor.parameters, parameterID, knob));
}

void EditorBase::addLinear (juce::Slider& slider, const juce::String& parameterID, juce::Slider::SliderStyle style,
                            juce::LookAndFeel* sliderLookAndFeel)
{
    // With NoTextBox, the size arguments have no visible effect.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 4, 16);
    slider.setSliderStyle (style);
    // A click on the track leaves the value alone; only the mouse's travel changes it.
    slider.setSliderSnapsToMousePosition (false);
    slider.setMouseDragSensitivity (PanelDesign::linearDragSensitivity);
    // The caller passes the vertical or horizontal look-and-feel to match the style.
    slider.setLookAndFeel (sliderLookAndFeel);
    slider.setName (parameterID);
    slider.addListener (this);
    addAndMakeVisible (slider);
    sliderAttachments.add (
        new juce::AudioProcessorValueTreeState::SliderAttachment (pluginProcessor.parameters, parameterID, slider));
}

void EditorBase::addImageToggle (juce::ImageButton& button, const juce::String& parameterID, juce::Image& offImage,
                                 juce::Image& onImage, juce::Rectangle<int> bounds, bool initialState)
{
    // Hit-test threshold 0: the whole rectangle reacts, transparent corners included.
    const auto noOverlay = juce::Colour (0x00000000);
    // Normal and hover show the off picture and pressed shows the on picture. The first flag
    // resizes the button to the picture, which is why setBounds must come after this call.
    button.setImages (true, true, true, offImage, 1.0f, noOverlay, offImage, 1.0f, noOverlay, onImage, 1.0f, noOverlay,
                      0.0f);
    button.setBounds (bounds);
    // A click flips the toggle, and the button attachment carries the new state to the parameter.
    button.setClickingTogglesState (true);
    button.setToggleState (initialState, juce::dontSendNotification);
    button.setName (parameterID);
    button.addListener (this);
    // The attachment is made before the button is shown, so the button appears with the
    // parameter's state.
    buttonAttachments.add (
        new juce::AudioProcessorValueTreeState::ButtonAttachment (pluginProcessor.parameters, parameterID, button));
    addAndMakeVisible (button);
}

void EditorBase::showValue (juce::Component* control)
{
    // A null control gives an empty name and so hides the pop-up.
    const auto name = control != nullptr ? control->getName() : juce::String();

    // While the processor is restoring state, the attachments' updates call sliderValueChanged;
    // the pop-up stays hidden then.
    if (name.isEmpty() || pluginProcessor.restoringState)
    {
        valueLabel.setVisible (false);
        return;
    }

    juce::String units;
    // getParameterValue fills in the units; "BOOL" marks an on/off parameter, shown as a word with
    // no units.
    const auto value = pluginProcessor.getParameterValue (name, units);
    juce::String text;

    if (units == "BOOL")
    {
        text = value > 0.0f ? "on" : "off";
        units = {};
    }
    else
    {
        // For example, -0.00004 shows as 0.000, not -0.000.
        const auto shown = std::abs (value) < smallestShownMagnitude ? 0.0f : value;
        // Stereo width is shown as a whole number; everything else has three decimals, so 0.5
        // shows as "0.500".
        const auto decimals = name == ParameterIds::stereoWidth ? 0 : 3;
        text = juce::String (shown, decimals, false);
    }

    valueLabel.setText (text + units, juce::dontSendNotification);

    const auto bounds = control->getBounds();
    // Centres the pop-up horizontally on the control, valueLabelRise pixels above its top edge.
    valueLabel.setCentrePosition (bounds.getX() + bounds.getWidth() / 2, bounds.getY() - PanelDesign::valueLabelRise);
    valueLabel.setVisible (true);
}

void EditorBase::mouseEnter (const juce::MouseEvent& event)
{
    // Unnamed components, such as the editor itself, show nothing on entry.
    if (event.eventComponent != nullptr && event.eventComponent->getName().isNotEmpty())
        showValue (event.eventComponent);
}

// Leaving any component, named or not, hides the pop-up.
void EditorBase::mouseExit (const juce::MouseEvent&) { valueLabel.setVisible (false); }

// A click shows the button's new state straight away.
void EditorBase::buttonClicked (juce::Button* button) { showValue (button); }
void EditorBase::sliderValueChanged (juce::Slider* slider) { showValue (slider); }

// The listener interfaces require these; they all do nothing.
void EditorBase::buttonStateChanged (juce::Button*) {}
void EditorBase::labelTextChanged (juce::Label*) {}
void EditorBase::editorShown (juce::Label*, juce::TextEditor&) {}
void EditorBase::editorHidden (juce::Label*, juce::TextEditor&) {}
void EditorBase::sliderDragStarted (juce::Slider*) {}
void EditorBase::sliderDragEnded (juce::Slider*) {}
void EditorBase::comboBoxChanged (juce::ComboBox*) {}
