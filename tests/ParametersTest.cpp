/*
 * Checks the processor's parameter table (order, ids, names, kinds, ranges, defaults and labels),
 * the values a new instance starts with, the GainMapping conversions in both directions, and how
 * each change reaches the engine's fields. The two helpers look a parameter up by id and set it in
 * real units through its own normalised range, as a host would. Other tests call parameterChanged
 * directly with real values, bypassing the parameter. Each test builds its own processor, so no
 * state is shared between them.
 */
#include <gtest/gtest.h>

#include "processor/GainMapping.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <thread>

namespace
{
juce::RangedAudioParameter& parameterOf (VelmorinAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only return from functions
    // returning void; the id is streamed into the failure message.
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

void setReal (VelmorinAudioProcessor& processor, const char* id, float value)
{
    auto& parameter = parameterOf (processor, id);
    // The real value goes through the parameter's own range, so it is snapped and clamped as the
    // range does: loudType 3 on 1..5 becomes 0.5.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}
} // namespace

TEST (Parameters, tableGivesIdsNamesKindsRangesDefaultsAndLabelsInOrder)
{
    struct Row
    {
        const char* id;
        const char* name;
        bool isInt;
        float start, end, interval, defaultReal;
        const char* label;
    };

    // Rows follow the order of getParameters(). An interval of 0 means a continuous range. Active
    // is a float parameter with the label "BOOL" and a default of 0.5.
    const Row rows[] = {
        { ParameterIds::gain, "Gain", false, -100.0f, 12.0f, 0.0f, 0.0f, "dB" },
        { ParameterIds::stereoWidth, "Stereo Width", false, 0.0f, 100.0f, 1.0f, 50.0f, "%" },
        { ParameterIds::loudType, "Loud Type", true, 1.0f, 5.0f, 1.0f, 1.0f, "" },
        { ParameterIds::active, "Active", false, 0.0f, 1.0f, 0.0f, 0.5f, "BOOL" },
        { ParameterIds::air, "Air", false, 0.0f, 1.0f, 0.0f, 0.0f, "" },
        { ParameterIds::bass, "Bass", false, 0.0f, 1.0f, 0.0f, 0.0f, "" },
    };

    VelmorinAudioProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->paramID, row.id);
        // The order of ParameterIds::all must match the processor's parameter order.
        EXPECT_EQ (parameter->paramID, ParameterIds::all[i]) << "the saved state and the engine sync visit this list";
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), row.label);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, row.isInt);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr, ! row.isInt);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_FALSE (range.symmetricSkew);
        // Defaults are compared in normalised form: stereoWidth 50 on 0..100 gives 0.5.
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), parameter->convertTo0to1 (row.defaultReal));
    }
}

TEST (Parameters, newInstanceHoldsStartValuesWhileHostDefaultsStayDeclared)
{
    VelmorinAudioProcessor processor;

    struct Row
    {
        const char* id;
        float normalised;
        float hostDefault;
    };
    // The start values differ from the host defaults for stereoWidth (0.75 against 0.5) and
    // loudType (0.5, which is 3, against 0, which is 1). Gain 0.5011872 is 0 dB under the square
    // law: sqrt(1 / 3.981072).
    const Row rows[] = {
        { ParameterIds::gain, 0.5011872f, 0.5011872f },
        { ParameterIds::stereoWidth, 0.75f, 0.5f },
        { ParameterIds::loudType, 0.5f, 0.0f },
        { ParameterIds::active, 0.5f, 0.5f },
        { ParameterIds::air, 0.0f, 0.0f },
        { ParameterIds::bass, 0.0f, 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& parameter = parameterOf (processor, row.id);
        EXPECT_NEAR (parameter.getValue(), row.normalised, 1.0e-6f);
        EXPECT_NEAR (parameter.getDefaultValue(), row.hostDefault, 1.0e-6f);
    }

    EXPECT_EQ (processor.uiHeight.load(), 0);
    EXPECT_FALSE (processor.restoringState.load());

    // The engine was synced with every value.
    EXPECT_NEAR (processor.engine.gain.load(), 1.0f, 1.0e-6f);
    EXPECT_EQ (processor.engine.width.load(), 0.75f);
    EXPECT_TRUE (processor.engine.active.load());
    // loudMode is loudType minus one, so the start value of 3 gives mode 2.
    EXPECT_EQ (processor.engine.loudMode.load(), 2);
    EXPECT_EQ (processor.engine.air, 0.0f);
    EXPECT_EQ (processor.engine.bass, 0.0f);
}

TEST (GainMapping, normalisedToDecibelsFollowsTheSquareLaw)
{
    // Worked point: 0.5 squared is 0.25, times 3.981 is 0.9953, and 20 × log10 of that is -0.041
    // dB. Inputs at or below 0.001 give products below -100 dB (0.001 gives about -108) and read
    // exactly the range start.
    const std::pair<float, float> points[] = {
        { 1.0f, 12.0f },  { 0.75f, 7.0025f }, { 0.5012f, 0.0f },   { 0.5f, -0.0412f },   { 0.25f, -12.0824f },
        { 0.1f, -28.0f }, { 0.01f, -68.0f },  { 0.001f, -100.0f }, { 0.0015f, -100.0f }, { 0.0f, -100.0f },
    };

    for (const auto& [normalised, decibels] : points)
        EXPECT_NEAR (GainMapping::gainFromNormalised (-100.0f, 12.0f, normalised), decibels, 2.0e-3f) << normalised;

    EXPECT_EQ (GainMapping::gainFromNormalised (-100.0f, 12.0f, 0.0f), -100.0f);
    EXPECT_EQ (GainMapping::gainFromNormalised (-100.0f, 12.0f, 0.001f), -100.0f);
}

TEST (GainMapping, decibelsToNormalisedAndTheEnginesLinearGain)
{
    struct Row
    {
        float decibels, normalised, linear;
    };
    // -100 dB maps to 0 normalised and 0 linear, while -99.9 dB still gives about 1.0e-5; beyond
    // the range, convertTo0to1 clamps.
    const Row rows[] = {
        { 12.0f, 1.0f, 3.981072f },     { 6.0f, 0.7079f, 1.995262f },        { 0.0f, 0.5012f, 1.0f },
        { -6.0f, 0.3548f, 0.5011872f }, { -20.0f, 0.1585f, 0.1f },           { -40.0f, 0.0501f, 0.01f },
        { -60.0f, 0.0158f, 0.001f },    { -99.9f, 0.001594f, 1.011579e-5f }, { -100.0f, 0.0f, 0.0f },
    };

    VelmorinAudioProcessor processor;
    auto& gain = parameterOf (processor, ParameterIds::gain);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.decibels);
        EXPECT_NEAR (GainMapping::gainToNormalised (-100.0f, 12.0f, row.decibels), row.normalised, 1.0e-4f);
        EXPECT_NEAR (gain.convertTo0to1 (row.decibels), row.normalised, 1.0e-4f);

        // A direct call with decibels; the engine stores the linear gain, checked to a relative
        // tolerance of 2e-6.
        processor.parameterChanged (ParameterIds::gain, row.decibels);
        EXPECT_NEAR (processor.engine.gain.load(), row.linear, row.linear * 2.0e-6f);
    }

    EXPECT_EQ (GainMapping::gainToNormalised (-100.0f, 12.0f, -100.0f), 0.0f);
    EXPECT_EQ (gain.convertTo0to1 (-150.0f), 0.0f);
    EXPECT_EQ (gain.convertTo0to1 (12.0f), 1.0f);
}

TEST (GainMapping, bothDirectionsEvaluateTheFormulasInTheirOrder)
{
    // g(d) = 2^(d × 0.1660964) in single precision; the products in the
    // bracketed order: p = (x × x) × g(end), then 20 × log10(p), and the
    // square root of g(v) / g(end). Other groupings round differently.
    const float endGain = std::exp2 (12.0f * 0.1660964f);

    for (float x : { 0.033f, 0.091f, 0.154f, 0.3f, 0.5012f, 0.7f, 0.83f, 0.97f })
    {
        const float p = (x * x) * endGain;
        EXPECT_EQ (GainMapping::gainFromNormalised (-100.0f, 12.0f, x), 20.0f * std::log10 (p)) << x;
    }

    for (float v : { -60.0f, -20.5f, -6.0f, -1.3f, 0.0f, 2.7f, 6.0f, 11.0f })
    {
        const float a = std::exp2 (v * 0.1660964f);
        EXPECT_EQ (GainMapping::gainToNormalised (-100.0f, 12.0f, v), std::sqrt (a / endGain)) << v;
        EXPECT_EQ (GainMapping::decibelsToGain (v), a) << v;
    }
}

TEST (Parameters, changesReachTheEngineAsSpecifiedStores)
{
    VelmorinAudioProcessor processor;
    auto& engine = processor.engine;

    struct Width
    {
        float percent, width;
    };
    // The engine's width is the percentage divided by 100.
    for (auto [percent, width] : { Width { 0.0f, 0.0f }, Width { 75.0f, 0.75f }, Width { 100.0f, 1.0f } })
    {
        setReal (processor, ParameterIds::stereoWidth, percent);
        EXPECT_EQ (engine.width.load(), width) << percent;
    }

    struct Active
    {
        float value;
        bool on;
    };
    // Active switches on at 0.5 and above; 0.4999 stays off.
    for (auto [value, on] :
         { Active { 0.4999f, false }, Active { 0.5f, true }, Active { 0.0f, false }, Active { 1.0f, true } })
    {
        setReal (processor, ParameterIds::active, value);
        EXPECT_EQ (engine.active.load(), on) << value;
    }

    // Every loud type from 1 to 5 lands in loudMode as loudType - 1.
    for (int loudType = 1; loudType <= 5; ++loudType)
    {
        setReal (processor, ParameterIds::loudType, (float) loudType);
        EXPECT_EQ (engine.loudMode.load(), loudType - 1);
    }

    // The derived amounts expected here are air × 10 and bass × 2: 0.25 gives 2.5 and 0.75 gives
    // 1.5.
    setReal (processor, ParameterIds::air, 0.25f);
    setReal (processor, ParameterIds::bass, 0.75f);
    EXPECT_EQ (engine.air, 0.25f);
    EXPECT_EQ (engine.airAmount, 2.5f);
    EXPECT_EQ (engine.bass, 0.75f);
    EXPECT_EQ (engine.bassAmount, 1.5f);
}

TEST (Parameters, unknownOrMiscasedIdsChangeNothing)
{
    VelmorinAudioProcessor processor;
    auto& engine = processor.engine;
    const float gainBefore = engine.gain;

    // Ids match only exactly: a different case, the parameter's display name, an empty id and a
    // trailing space are all ignored.
    for (const char* id : { "Gain", "pargain", "PARGAIN", "", "parStereowidth", "parActive " })
        processor.parameterChanged (id, 0.0f);

    EXPECT_EQ (engine.gain.load(), gainBefore);
    // Width and active still hold the start values 0.75 and on.
    EXPECT_EQ (engine.width.load(), 0.75f);
    EXPECT_TRUE (engine.active.load());
}

TEST (Parameters, getParameterValueGivesRealValuesAndLabels)
{
    VelmorinAudioProcessor processor;

    struct Row
    {
        const char* id;
        float value;
        const char* label;
    };
    // Real values come back, not normalised ones: loudType's start 0.5 reads 3 and gain's
    // 0.5011872 reads 0 dB.
    const Row rows[] = {
        { ParameterIds::loudType, 3.0f, "" }, { ParameterIds::stereoWidth, 75.0f, "%" },
        { ParameterIds::gain, 0.0f, "dB" },   { ParameterIds::active, 0.5f, "BOOL" },
        { ParameterIds::air, 0.0f, "" },      { ParameterIds::bass, 0.0f, "" },
    };

    for (const auto& row : rows)
    {
        juce::String label = "unchanged";
        EXPECT_NEAR (processor.getParameterValue (row.id, label), row.value, 1.0e-5f) << row.id;
        EXPECT_EQ (label, row.label) << row.id;
    }

    // For an unknown id the result is -1 and the label is left untouched.
    for (const char* unknown : { "", "Gain", "parAIR", "parFoo" })
    {
        juce::String label = "unchanged";
        EXPECT_EQ (processor.getParameterValue (unknown, label), -1.0f) << unknown;
        EXPECT_EQ (label, "unchanged");
    }
}

TEST (Parameters, changesReachTheEngineOnTheThreadThatMakesThem)
{
    VelmorinAudioProcessor processor;
    // No message loop runs between join and the check, so the engine must be updated synchronously
    // on the thread that set the value.
    std::thread automation ([&processor] { setReal (processor, ParameterIds::stereoWidth, 20.0f); });
    automation.join();
    EXPECT_FLOAT_EQ (processor.engine.width.load(), 0.2f);
}
