#pragma once

// An editor opened on its own processor as a plug-in wrapper opens it, and
// painted as a window's repaint paints it: into a window-sized picture,
// clipped to the area that needs it.

#include "editor/Meter.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class OpenEditor
{
public:
    OpenEditor (VelmorinAudioProcessor& processorToEdit, int side)
        : processor (processorToEdit), editor (processorToEdit.createEditorIfNeeded()),
          screen (juce::Image::RGB, side, side, true, juce::SoftwareImageType())
    {
        editor->setSize (side, side);
        editor->setVisible (true);
    }

    ~OpenEditor() { processor.editorBeingDeleted (editor.get()); }

    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (screen);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    void paintAll() { paint (editor->getLocalBounds()); }

    Meter& meter() const
    {
        Meter* found = nullptr;
        std::function<void (juce::Component&)> search = [&] (juce::Component& c)
        {
            if (auto* m = dynamic_cast<Meter*> (&c))
                found = m;
            for (auto* child : c.getChildren())
                search (*child);
        };
        search (*editor);
        jassert (found != nullptr);
        return *found;
    }

    /** The meter's area in the window, in whole pixels. */
    juce::Rectangle<int> meterArea() const
    {
        auto& m = meter();
        return editor->getLocalArea (&m, m.getLocalBounds().toFloat()).getSmallestIntegerContainer();
    }

    VelmorinAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image screen;
};
