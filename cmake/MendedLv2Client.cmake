# JUCE 7.0.5's LV2 client, as compiled into the plug-in, has these faults:
#
# - It never answers a host's patch:Get. A host that shows the parameters as
#   properties (a generic plug-in window, automation lanes) sends a patch:Get
#   to the atom input to learn their values and waits for a patch:Set for each.
#   The client acts on patch:Set alone and sends a patch:Set only for a
#   parameter that changed since the last block, so such a host shows zeros
#   until each parameter happens to change, even after a session is reopened.
# - It copies every MIDI event of the block's input to the atom output, even
#   for a plug-in that produces no MIDI and whose TTL says the output carries
#   none: a host that routes the output gets MIDI the plug-in never made, and
#   a full input can fill the output past its declared size.
#
# velmorin_use_mended_lv2_client() makes a copy of JUCE's LV2 client source at
# configure time with exact text replacements that mend it, and has the LV2
# target compile that copy instead of JUCE's file. Every replaced text must be
# found exactly once; with another JUCE the configure step stops, rather than
# building the client unmended. JUCE's shared LV2 helpers (juce_LV2Common.h),
# which its LV2 hosting uses too, are not touched.
#
# The atom output's declared minimum size (rsz:minimumSize in the TTL) is
# 72 bytes, one patch:Set with a float value, per parameter plus 8192 bytes for
# the sequence header and the rest. A parameter that a Get asks for and that
# also changed in the block is sent once, so one block's Sets never outnumber
# the parameters and the answers always fit.

include(${CMAKE_CURRENT_LIST_DIR}/MendJuceSource.cmake)

function(velmorin_use_mended_lv2_client)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(client_path "${client_dir}/LV2/juce_LV2_Client.cpp")
    set(out_dir "${CMAKE_BINARY_DIR}/mended_juce_lv2")

    _velmorin_read_juce_source(client "${client_path}")

    # The parameters a Get asks for are marked, without allocating, in flags
    # made with the parameter storage; a changed value that is sent anyway
    # answers its Get too.
    _velmorin_replace_once(client juce_LV2_Client.cpp
        [=[    template <typename Callback>
    void forEachChangedParameter (Callback&& callback)
    {
        stateCache.ifSet ([this, &callback] (size_t parameterIndex, float, uint32_t bits)
        {
            const Options options { (bits & newClientValue) != 0,
                                    (bits & gestureBegan)   != 0,
                                    (bits & gestureEnded)   != 0 };
]=]
        [=[    // mended: a host's patch:Get asks for one parameter's value, or for all of them
    void requestValue (LV2_URID urid) noexcept
    {
        const auto it = uridToIndexMap.find (urid);

        if (it != uridToIndexMap.end())
            requested[it->second] = true;
    }

    void requestAllValues() noexcept
    {
        std::fill (requested.begin(), requested.end(), true);
    }

    template <typename Callback>
    void forEachRequestedParameter (Callback&& callback)
    {
        for (size_t parameterIndex = 0; parameterIndex < requested.size(); ++parameterIndex)
        {
            if (requested[parameterIndex])
            {
                requested[parameterIndex] = false;
                callback (*legacyParameters.getParamForIndex ((int) parameterIndex), indexToUridMap[parameterIndex]);
            }
        }
    }

    template <typename Callback>
    void forEachChangedParameter (Callback&& callback)
    {
        stateCache.ifSet ([this, &callback] (size_t parameterIndex, float, uint32_t bits)
        {
            const Options options { (bits & newClientValue) != 0,
                                    (bits & gestureBegan)   != 0,
                                    (bits & gestureEnded)   != 0 };

            // mended: the value sent here also answers a Get for it
            if (options.parameterValue)
                requested[parameterIndex] = false;
]=])

    _velmorin_replace_once(client juce_LV2_Client.cpp
        [=[    FlaggedFloatCache<3> stateCache { (size_t) legacyParameters.getNumParameters() };
]=]
        [=[    FlaggedFloatCache<3> stateCache { (size_t) legacyParameters.getNumParameters() };
    std::vector<bool> requested = std::vector<bool> ((size_t) legacyParameters.getNumParameters(), false); // mended
]=])

    # A Get is read with the block's other input events, so a Set from the
    # host in the same block is in the answer.
    _velmorin_replace_once(client juce_LV2_Client.cpp
        [=[            patchSetHelper.processPatchSet (event, Callback { *this });
]=]
        [=[            patchSetHelper.processPatchSet (event, Callback { *this });
            processPatchGet (event); // mended
]=])

    # The answers to a Get are written by JUCE's own code for a changed value,
    # so they carry the same form and the same real units. They follow the
    # changed values, at frame 0.
    _velmorin_replace_once(client juce_LV2_Client.cpp
        [=[        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param,
                                                 LV2_URID paramUrid,
                                                 const ParameterStorage::Options& options)
        {
]=]
        [=[        // mended: a named function, for the answers to a Get below too
        const auto writeParameter = [&] (const AudioProcessorParameter& param,
                                         LV2_URID paramUrid,
                                         const ParameterStorage::Options& options)
        {
]=])

    _velmorin_replace_once(client juce_LV2_Client.cpp
        [=[        });

        if (shouldSendStateChange.exchange (false))
]=]
        [=[        };

        parameters.forEachChangedParameter (writeParameter);

        // mended: the answers to a host's patch:Get
        parameters.forEachRequestedParameter ([&] (const AudioProcessorParameter& param, LV2_URID paramUrid)
        {
            writeParameter (param, paramUrid, { true, false, false });
        });

        if (shouldSendStateChange.exchange (false))
]=])

    # A Get for the plug-in (no subject, or the plug-in's URI as a URID, as
    # JUCE reads a Set's subject) with no property asks for every parameter;
    # with a property as a URID, for that one. Anything else is not for us.
    _velmorin_replace_once(client juce_LV2_Client.cpp
        [=[private:
    void audioProcessorParameterChanged (AudioProcessor*, int, float) override {}
]=]
        [=[private:
    // mended: marks what a host's patch:Get asks for; answered after the block
    void processPatchGet (const LV2_Atom_Event* event) noexcept
    {
        if (event->body.type != patchSetHelper.mLV2_ATOM__Object)
            return;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != mLV2_PATCH__Get)
            return;

        const LV2_Atom* subject  = nullptr;
        const LV2_Atom* property = nullptr;

        LV2_Atom_Object_Query query[] { { patchSetHelper.mLV2_PATCH__subject,  &subject },
                                        { patchSetHelper.mLV2_PATCH__property, &property },
                                        LV2_ATOM_OBJECT_QUERY_END };

        lv2_atom_object_query (object, query);

        if (! patchSetHelper.isPlugin (subject))
            return;

        if (property == nullptr)
            parameters.requestAllValues();
        else if (property->type == patchSetHelper.mLV2_ATOM__URID)
            parameters.requestValue (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
    }

    void audioProcessorParameterChanged (AudioProcessor*, int, float) override {}
]=])

    _velmorin_replace_once(client juce_LV2_Client.cpp
        [=[    X (LV2_PATCH__Set)
    X (LV2_STATE__StateChanged)
]=]
        [=[    X (LV2_PATCH__Get) // mended
    X (LV2_PATCH__Set)
    X (LV2_STATE__StateChanged)
]=])

    # MIDI goes to the output only from a plug-in that produces it, as the
    # TTL declares.
    _velmorin_replace_once(client juce_LV2_Client.cpp
        [=[        for (const auto meta : midi)
        {
            const auto bytes = static_cast<uint32_t> (meta.numBytes);
]=]
        [=[        for (const auto meta : midi)
        {
            if (! processor->producesMidi()) // mended
                break;

            const auto bytes = static_cast<uint32_t> (meta.numBytes);
]=])

    _velmorin_write_mended_copy("${out_dir}/juce_LV2_Client.cpp" cmake/MendedLv2Client.cmake "${client_path}" "${client}")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    _velmorin_compile_instead(juce_audio_plugin_client_LV2 "${client_dir}/juce_audio_plugin_client_LV2.cpp"
        LV2/juce_LV2_Client.cpp "${out_dir}/juce_LV2_Client.cpp")
endfunction()
