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

# Replaces the one occurrence of `old` in the variable named `content_var`.
function(_velmorin_replace_once content_var file_name old new)
    string(FIND "${${content_var}}" "${old}" first)
    string(FIND "${${content_var}}" "${old}" last REVERSE)

    if(first EQUAL -1)
        message(FATAL_ERROR "Mending JUCE's VST3 wrapper: this text was not found in ${file_name}, "
                            "so this JUCE is not the one the mend was made for:\n${old}")
    endif()

    if(NOT first EQUAL last)
        message(FATAL_ERROR "Mending JUCE's VST3 wrapper: this text is in ${file_name} more than once:\n${old}")
    endif()

    string(REPLACE "${old}" "${new}" result "${${content_var}}")
    set(${content_var} "${result}" PARENT_SCOPE)
endfunction()

# Reads a JUCE source with its line endings made plain newlines, so the
# replacements below can be written as ordinary text.
function(_velmorin_read_juce_source out_var path)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "Mending JUCE's VST3 wrapper: ${path} does not exist")
    endif()

    file(READ "${path}" content)
    string(REPLACE "\r\n" "\n" content "${content}")
    set(${out_var} "${content}" PARENT_SCOPE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
endfunction()

# Writes a file only when its content changes, so a new configure step does
# not rebuild the wrapper.
function(_velmorin_write_if_changed path content)
    file(WRITE "${path}.new" "${content}")
    file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
    file(REMOVE "${path}.new")
endfunction()

function(velmorin_use_mended_vst3_wrapper)
    set(wrapper_target juce_audio_plugin_client_VST3)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(wrapper_path "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(common_path "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
    set(out_dir "${CMAKE_BINARY_DIR}/mended_juce_vst3")

    if(NOT TARGET ${wrapper_target})
        message(FATAL_ERROR "Mending JUCE's VST3 wrapper: JUCE defines no target ${wrapper_target}")
    endif()

    # The wrapper target carries every format's client source (each compiles
    # to nothing outside its own format); the VST3 one is swapped below.
    set(juce_entry "${client_dir}/juce_audio_plugin_client_VST3.cpp")
    get_target_property(wrapper_sources ${wrapper_target} INTERFACE_SOURCES)
    list(FIND wrapper_sources "${juce_entry}" entry_index)

    if(entry_index EQUAL -1)
        message(FATAL_ERROR "Mending JUCE's VST3 wrapper: ${wrapper_target} does not compile ${juce_entry}")
    endif()

    _velmorin_read_juce_source(entry "${juce_entry}")
    string(FIND "${entry}" "#include \"VST3/juce_VST3_Wrapper.cpp\"" entry_include)

    if(entry_include EQUAL -1)
        message(FATAL_ERROR "Mending JUCE's VST3 wrapper: juce_audio_plugin_client_VST3.cpp "
                            "does not include VST3/juce_VST3_Wrapper.cpp")
    endif()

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

    set(notice "// Made at configure time by cmake/MendedVst3Wrapper.cmake from JUCE's\n")
    _velmorin_write_if_changed("${out_dir}/juce_VST3Common.h" "${notice}// ${common_path}\n\n${common}")
    _velmorin_write_if_changed("${out_dir}/juce_VST3_Wrapper.cpp" "${notice}// ${wrapper_path}\n\n${wrapper}")
    set(wrapper_out "${out_dir}/juce_VST3_Wrapper.cpp")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    list(REMOVE_AT wrapper_sources ${entry_index})
    list(INSERT wrapper_sources ${entry_index} "${wrapper_out}")
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES "${wrapper_sources}")
endfunction()
