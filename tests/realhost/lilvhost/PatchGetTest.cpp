// The built LV2 in a host of its own on lilv. A host that shows the
// parameters as properties (a generic plug-in window, automation lanes) asks
// for their values with a patch:Get and shows what comes back: one patch:Set
// per parameter, in real units, from the very block that held the Get.

#include <gtest/gtest.h>

#include "Lv2Instance.h"
#include "processor/ParameterIds.h"

#include <functional>
#include <map>
#include <ostream>

namespace
{
std::string propertyUri (const char* parameterId) { return std::string (VELMORIN_LV2_URI) + ":" + parameterId; }

/** Real values by property URI. */
using Values = std::map<std::string, float>;

Values valuesOf (std::initializer_list<std::pair<const char*, float>> values)
{
    Values result;

    for (auto& [id, value] : values)
        result[propertyUri (id)] = value;

    return result;
}

// A new instance's values, and some a user set, none of them a start value.
const Values startValues = valuesOf ({ { ParameterIds::gain, 0.0f },
                                       { ParameterIds::stereoWidth, 75.0f },
                                       { ParameterIds::loudType, 3.0f },
                                       { ParameterIds::active, 0.5f },
                                       { ParameterIds::air, 0.0f },
                                       { ParameterIds::bass, 0.0f } });
const Values userValues = valuesOf ({ { ParameterIds::gain, -6.0f },
                                      { ParameterIds::stereoWidth, 90.0f },
                                      { ParameterIds::loudType, 4.0f },
                                      { ParameterIds::active, 1.0f },
                                      { ParameterIds::air, 0.625f },
                                      { ParameterIds::bass, 0.375f } });

void sendSets (Lv2Instance& instance, const Values& values)
{
    for (auto& [property, value] : values)
        instance.sendSet (property, value);
}

/** Restores into `instance` a state saved through the LV2 state interface
    from another instance that the host set to the user's values. */
void restoreUserState (Lv2Instance& instance)
{
    Lv2Instance saved;
    ASSERT_EQ (saved.error(), "");
    sendSets (saved, userValues);
    saved.run();
    const auto state = saved.saveState();
    ASSERT_NE (state, nullptr);
    instance.restoreState (*state);
}

struct GetCase
{
    const char* name;
    /** Whatever comes before, then the events of the block that is read. */
    std::function<void (Lv2Instance&)> prepare;
    Values expected;

    friend void PrintTo (const GetCase& getCase, std::ostream* os) { *os << getCase.name; }
};

const GetCase getCases[] = {
    { "AtStart", [] (Lv2Instance& instance) { instance.sendGet(); }, startValues },
    { "NamingThePluginAsSubject", [] (Lv2Instance& instance) { instance.sendGet (VELMORIN_LV2_URI); }, startValues },
    { "AfterAStateRestoredThroughTheStateInterface",
      [] (Lv2Instance& instance)
      {
          restoreUserState (instance);
          instance.run(); // sends the restored values as changes, before anyone asks
          instance.sendGet();
      },
      userValues },
    { "InTheBlockRightAfterARestoredStateAnswersEachOnce",
      [] (Lv2Instance& instance)
      {
          // The restored values are changes the plug-in sends in this block
          // anyway: the Get must not double them.
          restoreUserState (instance);
          instance.sendGet();
      },
      userValues },
    { "AfterAPatchSetFromTheHostInTheSameBlock",
      [] (Lv2Instance& instance)
      {
          sendSets (instance, userValues);
          instance.sendGet();
      },
      userValues },
    { "NamingStereoWidthAnswersItAlone",
      [] (Lv2Instance& instance) { instance.sendGet ({}, propertyUri (ParameterIds::stereoWidth)); },
      valuesOf ({ { ParameterIds::stereoWidth, 75.0f } }) },
    { "ForAnotherSubjectIsNotAnswered", [] (Lv2Instance& instance) { instance.sendGet ("urn:velmorin:other"); }, {} },
};

class PatchGet : public ::testing::TestWithParam<GetCase>
{};
} // namespace

TEST_P (PatchGet, IsAnsweredInTheSameBlockWithOneSetPerParameterAskedForAndOnlyThen)
{
    Lv2Instance instance;
    ASSERT_EQ (instance.error(), "");

    // The first block settles the host's and the wrapper's buffers; unasked,
    // a new instance sends nothing.
    EXPECT_TRUE (instance.run().sets.empty());

    GetParam().prepare (instance);
    const auto block = instance.run();

    Values answered;

    for (const auto& set : block.sets)
        EXPECT_TRUE (answered.emplace (set.property, set.value).second) << set.property << " is set twice";

    ASSERT_EQ (answered.size(), GetParam().expected.size());

    for (const auto& [property, value] : GetParam().expected)
    {
        ASSERT_EQ (answered.count (property), 1u) << property << " is not answered";
        EXPECT_NEAR (answered[property], value, 1.0e-4f) << property;
    }

    EXPECT_EQ (block.allocations, 0) << "the plug-in's run() allocated";

    // Answered once: with nothing changed and nothing asked, the next block is quiet.
    EXPECT_TRUE (instance.run().sets.empty()) << "a Get is answered again in the next block";
}

INSTANTIATE_TEST_SUITE_P (BuiltLv2, PatchGet, ::testing::ValuesIn (getCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });
