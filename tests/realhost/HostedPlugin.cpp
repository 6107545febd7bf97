/*
 * Loads the build tree's VST3 or LV2 bundle through JUCE's hosting, and finds a parameter by the
 * ID a host sees for it. load sets up the format, collects the descriptions it finds, and requires
 * exactly one of them. It then creates the instance, so a failure leaves the instance null with
 * the reason in error. parameter maps a plug-in ID to the host's ID and scans the instance's
 * parameters. It uses both format and instance, so it needs a load that succeeded.
 */
#include "HostedPlugin.h"

namespace
{
juce::String hostParameterId (const juce::String& formatName, const juce::String& pluginParameterId)
{
    // The string hash is cast to unsigned and masked to 31 bits, so the ID is always a
    // non-negative decimal number.
    if (formatName == "VST3")
        return juce::String ((juce::uint32) pluginParameterId.hashCode() & 0x7fffffffu);

    // The macro's URI joins the literals at compile time, so the ID "gain" becomes "des:", the
    // URI, ":gain".
    return "des:" VELMORIN_LV2_URI ":" + pluginParameterId;
}
} // namespace

HostedPlugin HostedPlugin::load (const juce::String& formatName, double sampleRate, int blockSize)
{
    HostedPlugin plugin;
    juce::OwnedArray<juce::PluginDescription> types;

    if (formatName == "VST3")
    {
        plugin.format = std::make_unique<juce::VST3PluginFormat>();
        plugin.format->findAllTypesForFile (types, VELMORIN_VST3_BUNDLE);
    }
    else
    {
        // JUCE's LV2 host finds plug-ins by URI among the bundles it has
        // loaded; load the folder that holds the built bundle first.
        plugin.format = std::make_unique<juce::LV2PluginFormat>();
        const auto bundle = juce::File (VELMORIN_LV2_BUNDLE);
        plugin.format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()),
                                              false, false);
        plugin.format->findAllTypesForFile (types, VELMORIN_LV2_URI);
    }

    // Zero or several types both count as failure; the instance stays null and error holds the
    // count.
    if (types.size() != 1)
    {
        plugin.error = formatName + ": expected one plug-in in the bundle, found " + juce::String (types.size());
        return plugin;
    }

    plugin.description = *types[0];
    // On failure JUCE returns null and writes its reason into plugin.error.
    plugin.instance =
        plugin.format->createInstanceFromDescription (plugin.description, sampleRate, blockSize, plugin.error);
    return plugin;
}

juce::AudioProcessorParameter* HostedPlugin::parameter (const juce::String& pluginParameterId) const
{
    const auto wanted = hostParameterId (format->getName(), pluginParameterId);

    // Parameters that are not HostedAudioProcessorParameter are skipped; the first ID match is
    // returned, and null if none matches.
    for (auto* candidate : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (candidate))
            if (hosted->getParameterID() == wanted)
                return candidate;

    return nullptr;
}
