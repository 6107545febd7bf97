# What the configure-time mends of JUCE's plug-in wrappers share: reading a
# JUCE source, replacing texts in it that must each be found exactly once,
# writing the mended copy, and having JUCE's wrapper target compile that copy
# instead of its own file. A text that is not found, or found twice, stops the
# configure step: with another JUCE the wrapper is never built half-mended.

# Replaces the one occurrence of `old` in the variable named `content_var`.
function(_velmorin_replace_once content_var file_name old new)
    string(FIND "${${content_var}}" "${old}" first)
    string(FIND "${${content_var}}" "${old}" last REVERSE)

    if(first EQUAL -1)
        message(FATAL_ERROR "Mending JUCE's ${file_name}: this text was not found in it, "
                            "so this JUCE is not the one the mend was made for:\n${old}")
    endif()

    if(NOT first EQUAL last)
        message(FATAL_ERROR "Mending JUCE's ${file_name}: this text is in it more than once:\n${old}")
    endif()

    string(REPLACE "${old}" "${new}" result "${${content_var}}")
    set(${content_var} "${result}" PARENT_SCOPE)
endfunction()

# Reads a JUCE source with its line endings made plain newlines, so the
# replacements can be written as ordinary text.
function(_velmorin_read_juce_source out_var path)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "Mending JUCE's sources: ${path} does not exist")
    endif()

    file(READ "${path}" content)
    string(REPLACE "\r\n" "\n" content "${content}")
    set(${out_var} "${content}" PARENT_SCOPE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
endfunction()

# Writes a mended copy, headed by where it comes from, only when its content
# changes, so a new configure step does not rebuild the wrapper.
function(_velmorin_write_mended_copy path mend_file juce_path content)
    file(WRITE "${path}.new" "// Made at configure time by ${mend_file} from JUCE's\n// ${juce_path}\n\n${content}")
    file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
    file(REMOVE "${path}.new")
endfunction()

# Has `wrapper_target` (one of JUCE's juce_audio_plugin_client_<format>
# targets) compile `replacement` instead of JUCE's `juce_entry`, after checking
# that the entry is there and includes `included`. The wrapper target
# carries every format's client source (each compiles to nothing outside its
# own format); only the one entry is swapped.
function(_velmorin_compile_instead wrapper_target juce_entry included replacement)
    if(NOT TARGET ${wrapper_target})
        message(FATAL_ERROR "Mending JUCE's sources: JUCE defines no target ${wrapper_target}")
    endif()

    get_target_property(wrapper_sources ${wrapper_target} INTERFACE_SOURCES)
    list(FIND wrapper_sources "${juce_entry}" entry_index)

    if(entry_index EQUAL -1)
        message(FATAL_ERROR "Mending JUCE's sources: ${wrapper_target} does not compile ${juce_entry}")
    endif()

    _velmorin_read_juce_source(entry "${juce_entry}")
    string(FIND "${entry}" "#include \"${included}\"" entry_include)

    if(entry_include EQUAL -1)
        message(FATAL_ERROR "Mending JUCE's sources: ${juce_entry} does not include ${included}")
    endif()

    list(REMOVE_AT wrapper_sources ${entry_index})
    list(INSERT wrapper_sources ${entry_index} "${replacement}")
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES "${wrapper_sources}")
endfunction()
