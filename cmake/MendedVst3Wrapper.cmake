# JUCE 7.0.5's VST3 wrapper, as compiled into the plug-in, has these faults:
#
# - JuceVST3Component::setStateInformation trusts the size of its private data
#   that it reads from the end of a saved chunk. A session with that size
#   damaged sends the read outside the chunk and crashes the host.
# - It reads that private data with ValueTree::readFromData, which loops and
#   reserves memory as often as a count in the data says: one damaged byte
#   there holds the host up for minutes.
# - processAudio (juce_VST3Common.h) copies a channel mapping that holds a
#   std::vector for every bus on every block: an allocation on the audio thread.
#
# velmorin_use_mended_vst3_wrapper() makes a copy of JUCE's wrapper source at
# configure time with exact text replacements that mend them, and has the VST3
# target compile that copy instead of JUCE's file. Every replaced text must be
# found exactly once; with another JUCE the configure step stops, rather than
# building the wrapper unmended. Nothing else of JUCE changes.

include(${CMAKE_CURRENT_LIST_DIR}/MendJuceSource.cmake)

function(velmorin_use_mended_vst3_wrapper)
    set(wrapper_target juce_audio_plugin_client_VST3)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(wrapper_path "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(common_path "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
    set(out_dir "${CMAKE_BINARY_DIR}/mended_juce_vst3")

    # --- juce_VST3Common.h: no copy of the mapping on every block --------------
    _velmorin_read_juce_source(common "${common_path}")
    _velmorin_replace_once(common juce_VST3Common.h
        [=[            const auto mapping = map[busIndex];]=]
        [=[            const auto& mapping = map[busIndex]; // mended: no copy, no allocation per block]=])

    # --- juce_VST3_Wrapper.cpp -------------------------------------------------
    _velmorin_read_juce_source(wrapper "${wrapper_path}")

    # The copy lives outside JUCE's tree: its relative includes name the module.
    _velmorin_replace_once(wrapper juce_VST3_Wrapper.cpp
        [=[#include "../utility/juce_CheckSettingMacros.h"
#include "../utility/juce_IncludeSystemHeaders.h"
#include "../utility/juce_IncludeModuleHeaders.h"
#include "../utility/juce_WindowsHooks.h"
#include "../utility/juce_LinuxMessageThread.h"]=]
        [=[#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/utility/juce_WindowsHooks.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>]=])

    # The mended juce_VST3Common.h, beside this copy, stands in for JUCE's own.
    _velmorin_replace_once(wrapper juce_VST3_Wrapper.cpp
        [=[#include <juce_audio_processors/format_types/juce_VST3Common.h>]=]
        [=[#include "juce_VST3Common.h"]=])

    # The private-data size is trusted only when it leads back to what the
    # wrapper writes there: an 8-byte zero, then (unless empty) a value tree
    # whose type is the identifier. Otherwise the private data is ignored and
    # the plug-in gets everything before the size; its own block carries its
    # own length, so it still loads.
    _velmorin_replace_once(wrapper juce_VST3_Wrapper.cpp
        [=[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);]=]
        [=[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // mended: a damaged size must never lead outside the chunk
                const auto beforeSize = size - jucePrivDataIdentifierSize - sizeof (uint64);

                const auto sizeIsIntact = [&]
                {
                    if (beforeSize < sizeof (uint64) || privateDataSize > beforeSize - sizeof (uint64))
                        return false;

                    const auto* zeroWord = buffer + (beforeSize - privateDataSize - sizeof (uint64));
                    uint64 zero;
                    std::memcpy (&zero, zeroWord, sizeof (zero));

                    if (zero != 0)
                        return false;

                    return privateDataSize == 0
                        || (privateDataSize > jucePrivDataIdentifierSize
                            && std::memcmp (zeroWord + sizeof (uint64), kJucePrivateDataIdentifier,
                                            jucePrivDataIdentifierSize + 1) == 0);
                }();

                if (sizeIsIntact)
                {
                    size = beforeSize - privateDataSize;

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
                else
                {
                    size = beforeSize;
                }]=])

    # The private data is read only when it is one of the two forms that the
    # wrapper writes (its bypass switch off or on), never by the value-tree
    # reader that trusts the counts in it.
    _velmorin_replace_once(wrapper juce_VST3_Wrapper.cpp
        [=[                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));]=]
        [=[                // mended: only the forms written by writeJucePrivateStateInformation are read
                for (const auto bypassed : { false, true })
                {
                    ValueTree privateData (kJucePrivateDataIdentifier);
                    privateData.setProperty ("Bypass", var (bypassed), nullptr);
                    MemoryOutputStream written;
                    privateData.writeToStream (written);

                    if (written.getDataSize() == static_cast<size_t> (sizeInBytes)
                        && std::memcmp (written.getData(), data, written.getDataSize()) == 0)
                    {
                        setBypassed (bypassed);
                        return;
                    }
                }]=])

    _velmorin_write_mended_copy("${out_dir}/juce_VST3Common.h" cmake/MendedVst3Wrapper.cmake "${common_path}" "${common}")
    _velmorin_write_mended_copy("${out_dir}/juce_VST3_Wrapper.cpp" cmake/MendedVst3Wrapper.cmake "${wrapper_path}" "${wrapper}")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    _velmorin_compile_instead(${wrapper_target} "${client_dir}/juce_audio_plugin_client_VST3.cpp"
        VST3/juce_VST3_Wrapper.cpp "${out_dir}/juce_VST3_Wrapper.cpp")
endfunction()
