/*
 * Maps each role slot to a parameter index by looking up the slot's name in paramDefs; ids()
 * builds this table once and then hands out the same copy.
 */
#include "ParamsRoles.h"

#include "Params.h"

namespace Dulo
{
namespace
{
#define DULO_ROLE_NAME(slot) #slot,
#define DULO_NAMED_ROLE_NAME(slot, name) name,
// The name of each slot's parameter, in slot order.
constexpr const char* slotNames[] = { DULO_ROLES (DULO_ROLE_NAME, DULO_NAMED_ROLE_NAME) };
#undef DULO_ROLE_NAME
#undef DULO_NAMED_ROLE_NAME

static_assert (std::size (slotNames) == Role::count, "one name a slot");
} // namespace

int require (const juce::String& name)
{
    // A linear scan from index 0, so if two parameters share a name the slot gets the lower index.
    for (int i = 0; i < numParams; ++i)
        if (name == paramDefs[(size_t) i].name)
            return i;
    return -1;
}

ParamIds build()
{
    ParamIds table;
    for (int slot = 0; slot < Role::count; ++slot)
        table.slots[(size_t) slot] = require (slotNames[slot]);
    return table;
}

const ParamIds& ids()
{
    static const ParamIds table = build();
    return table;
}
} // namespace Dulo
