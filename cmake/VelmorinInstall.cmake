# Where `cmake --install <build>` puts what a user runs: the VST3 and LV2
# bundles where Linux hosts look for a user's own plug-ins (~/.vst3, ~/.lv2)
# and velmorin-render in ~/.local/bin, as an install needs no root.
#
# With a prefix given at configure time (-DCMAKE_INSTALL_PREFIX=/usr) they go
# to <prefix>/lib/vst3, <prefix>/lib/lv2 and <prefix>/bin instead. Each of the
# three can also be given on its own: VELMORIN_INSTALL_VST3_DIR,
# VELMORIN_INSTALL_LV2_DIR, VELMORIN_INSTALL_BIN_DIR (relative to the prefix,
# or absolute).

# CMake says whether the prefix is its own default only on the first configure;
# remembering it here lets a later configure tell a prefix given then.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(VELMORIN_DEFAULT_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}" CACHE INTERNAL "")
endif()

if(CMAKE_INSTALL_PREFIX STREQUAL "${VELMORIN_DEFAULT_INSTALL_PREFIX}")
    set(VELMORIN_INSTALL_INTO_HOME ON)
else()
    set(VELMORIN_INSTALL_INTO_HOME OFF)
endif()

# Sets the variable <name> to its cache entry or, while that is empty, to the
# home or the prefix destination.
function(velmorin_install_dir name what home_dir prefix_dir)
    set(${name} "" CACHE PATH
        "Where ${what} is installed (empty: ${home_dir}, or <prefix>/${prefix_dir} when a prefix is given)")

    if(NOT ${name})
        if(VELMORIN_INSTALL_INTO_HOME)
            set(${name} "${home_dir}" PARENT_SCOPE)
        else()
            set(${name} "${prefix_dir}" PARENT_SCOPE)
        endif()
    endif()
endfunction()

velmorin_install_dir(VELMORIN_INSTALL_VST3_DIR "the VST3 bundle" "$ENV{HOME}/.vst3" lib/vst3)
velmorin_install_dir(VELMORIN_INSTALL_LV2_DIR "the LV2 bundle" "$ENV{HOME}/.lv2" lib/lv2)
velmorin_install_dir(VELMORIN_INSTALL_BIN_DIR "velmorin-render" "$ENV{HOME}/.local/bin" bin)

# The home destinations are absolute, so a prefix given only at install time
# (cmake --install --prefix) would not move them: refuse it rather than write
# into the home.
if(VELMORIN_INSTALL_INTO_HOME)
    install(CODE "
        if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
            message(FATAL_ERROR \"This build installs into the home (${VELMORIN_INSTALL_VST3_DIR}, \"
                \"${VELMORIN_INSTALL_LV2_DIR}, ${VELMORIN_INSTALL_BIN_DIR}). To install under \"
                \"\${CMAKE_INSTALL_PREFIX}, configure it with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX}.\")
        endif()")
endif()

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Velmorin_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION "${VELMORIN_INSTALL_VST3_DIR}" USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Velmorin_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION "${VELMORIN_INSTALL_LV2_DIR}" USE_SOURCE_PERMISSIONS)
install(TARGETS velmorin-render RUNTIME DESTINATION "${VELMORIN_INSTALL_BIN_DIR}")
