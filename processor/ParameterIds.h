#pragma once

// The six parameter IDs. They key the host's parameters, the saved state's
// attributes and the editor's attachments, so they are written here only.
namespace ParameterIds
{
inline constexpr const char* gain = "parGain";
inline constexpr const char* stereoWidth = "parStereoWidth";
inline constexpr const char* loudType = "parLoudType";
inline constexpr const char* active = "parActive";
inline constexpr const char* air = "parAir";
inline constexpr const char* bass = "parBass";

// In the order the processor creates them, which is the host's order too.
inline constexpr const char* all[] = { gain, stereoWidth, loudType, active, air, bass };
} // namespace ParameterIds
