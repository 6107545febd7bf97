#pragma once

#include "StretchedImageDrawer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelmorinAudioProcessor;

/** Stereo peak meter: two half-discs following the engine's peak levels,
    repainted every 25 ms, decaying the levels after each paint.

    A timer tick whose paint would draw nothing over a meter that already
    shows nothing asks for no paint; it still counts the clip down and decays
    the levels as that paint would have. */
class Meter : public juce::Component, public juce::Timer
{
public:
    explicit Meter (VelmorinAudioProcessor* processor);
    ~Meter() override;

    void paint (juce::Graphics& g) override;

    juce::Image circleImage;
    juce::Image clipImage;
    VelmorinAudioProcessor* pluginProcessor;
    int clipHold = 0;

private:
    void timerCallback() override;

    /** The picture as drawn at this scale: a copy made at that scale once,
        so a paint only scales it by the level. */
    const juce::Image& atScale (const juce::Image& picture, juce::Image& scaledCopy, float scale) const;

    juce::Image scaledCircle, scaledClip;

    // Scales the halves by the level on each paint, at a fraction of what
    // JUCE's general image transform costs.
    StretchedImageDrawer halfDiscs;

    // Whether the meter's whole area shows nothing of either picture, and
    // whether the meter has asked for a paint of that whole area since its
    // last paint.
    bool showsNothing = false;
    bool wholeRepaintAsked = false;
};
