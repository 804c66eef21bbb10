#pragma once

#include "ParamsRoleList.h"

#include <juce_core/juce_core.h>

#include <array>

namespace Dulo
{
// The slots of the role table, in the order of ParamsRoleList.h. A slot is
// named after the parameter it holds, with the "-" and "/" of a few names
// left out.
namespace Role
{
#define DULO_ROLE_SLOT(slot) slot,
#define DULO_NAMED_ROLE_SLOT(slot, name) slot,
enum Slot : int
{
    DULO_ROLES (DULO_ROLE_SLOT, DULO_NAMED_ROLE_SLOT)
        count
};
#undef DULO_ROLE_SLOT
#undef DULO_NAMED_ROLE_SLOT

static_assert (count == 132, "132 parameters have a role");

inline constexpr int arpSlotCount = Arpeg2Octave - Arpeg1Octave;
} // namespace Role

// The parameter index that each role reads. Every slot holds a distinct,
// valid index; the 18 parameters without a role have no slot.
struct ParamIds
{
    std::array<int, Role::count> slots {};

    int operator[] (int slot) const noexcept { return slots[(size_t) slot]; }
};

// The role table, built on first use from any thread and read without
// locking afterwards.
const ParamIds& ids();

// Resolves every slot by its parameter's name.
ParamIds build();

// Index of the parameter named exactly `name` (case-sensitive), or -1.
int require (const juce::String& name);
} // namespace Dulo
