#pragma once

/** The Gain control's square-law mapping between its normalised value and dB.
    Both take the range's start and end as JUCE's range remap functions do.
*/
namespace GainMapping
{
/** Linear gain of a level in dB; 0 at or below the −100 dB floor. */
float decibelsToGain (float decibels) noexcept;

/** Normalised 0..1 to dB. */
float gainFromNormalised (float start, float end, float normalised) noexcept;

/** dB to normalised 0..1 (JUCE clamps the result). */
float gainToNormalised (float start, float end, float decibels) noexcept;
} // namespace GainMapping
