#pragma once

// Shared set-up for the editor tests: the editor owned as a plug-in wrapper
// owns it, lookups of the panel's children, and pumping the message loop.

#include "editor/EditorBase.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace EditorTestSupport
{
/** The editor as the plug-in wrapper holds it: created through the processor
    (which records it as the active editor) and deleted after telling the processor. */
class HostedEditor
{
public:
    explicit HostedEditor (VelmorinAudioProcessor& processorToEdit)
        : processor (processorToEdit),
          editor (dynamic_cast<VelmorinAudioProcessorEditor*> (processorToEdit.createEditorIfNeeded()))
    {
    }

    ~HostedEditor() { close(); }

    void close()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    VelmorinAudioProcessorEditor* get() const { return editor.get(); }
    VelmorinAudioProcessorEditor& operator*() const { return *editor; }
    VelmorinAudioProcessorEditor* operator->() const { return editor.get(); }

    EditorBase& panel() const
    {
        for (auto* child : editor->getChildren())
            if (auto* base = dynamic_cast<EditorBase*> (child))
                return *base;

        throw std::logic_error ("the editor holds no design panel");
    }

private:
    VelmorinAudioProcessor& processor;
    std::unique_ptr<VelmorinAudioProcessorEditor> editor;
};

/** The hosted editor in a real top-level window, away from the screen's
    edges so drags can run past the window in every direction. */
class EditorOnDesktop
{
public:
    explicit EditorOnDesktop (VelmorinAudioProcessor& processorToEdit) : editor (processorToEdit)
    {
        editor->setTopLeftPosition (200, 200);
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    }

    ~EditorOnDesktop()
    {
        if (editor.get() != nullptr)
            editor->removeFromDesktop();
    }

    HostedEditor editor;
};

inline juce::Component& childNamed (juce::Component& parent, juce::StringRef name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return *child;

    throw std::logic_error ("no child named " + juce::String (name).toStdString());
}

template <typename ComponentType>
ComponentType& childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            return *typed;

    throw std::logic_error ("no child of the asked type");
}

inline juce::Label& popupOf (EditorBase& panel) { return childOfType<juce::Label> (panel); }

/** Runs the message loop until the condition holds; false if it never did. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Delivers whatever messages are pending now (the attachments' deferred updates). */
inline void pumpPendingMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

/** Records the begin and end gestures that reach the host, per parameter index. */
struct GestureRecorder : juce::AudioProcessorListener
{
    struct Gesture
    {
        int parameterIndex;
        bool begins;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestures.push_back ({ index, true });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestures.push_back ({ index, false });
    }

    std::vector<Gesture> gestures;
};

inline int parameterIndexOf (VelmorinAudioProcessor& processor, juce::StringRef parameterID)
{
    return processor.parameters.getParameter (parameterID)->getParameterIndex();
}

/** Sets a parameter to a real value from the message thread. */
inline void setRealValue (VelmorinAudioProcessor& processor, juce::StringRef parameterID, float value)
{
    auto* parameter = processor.parameters.getParameter (parameterID);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float realValue (VelmorinAudioProcessor& processor, juce::StringRef parameterID)
{
    juce::String units;
    return processor.getParameterValue (parameterID, units);
}
} // namespace EditorTestSupport
