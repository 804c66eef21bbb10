#pragma once

#include <cstring>
#include <type_traits>

namespace Dulo
{
// The inputs something was last worked out from: new inputs are a change
// where their bits differ from the last ones' (or none were given yet).
// The inputs are compared as bytes, so they are a type without padding.
template <typename Inputs>
struct LastInputs
{
    static_assert (std::is_trivially_copyable_v<Inputs>);

    // Whether `inputs` are a change; they are the last ones after.
    bool changeTo (const Inputs& inputs) noexcept
    {
        if (known && std::memcmp (&inputs, &last, sizeof inputs) == 0)
            return false;
        last = inputs;
        known = true;
        return true;
    }

private:
    Inputs last {};
    bool known = false;
};

// A value worked out from its inputs and kept while they stand: worked out
// again only where they change (LastInputs), so it is always what working
// it out now would give.
template <typename Inputs, typename Value>
struct Kept
{
    template <typename WorkOut>
    const Value& at (const Inputs& inputs, WorkOut&& workOut) noexcept
    {
        if (from.changeTo (inputs))
            value = workOut (inputs);
        return value;
    }

private:
    LastInputs<Inputs> from;
    Value value {};
};
} // namespace Dulo
