#pragma once

#include <cstring>
#include <type_traits>

namespace Dulo
{
// A value worked out from its inputs and kept while they stand: worked out
// again only where the inputs' bits differ from the last ones' (or none
// were given yet), so it is always what working it out now would give.
// The inputs are compared as bytes, so they are a type without padding.
template <typename Inputs, typename Value>
struct Kept
{
    static_assert (std::is_trivially_copyable_v<Inputs>);

    template <typename WorkOut>
    const Value& at (const Inputs& inputs, WorkOut&& workOut) noexcept
    {
        if (! known || std::memcmp (&inputs, &from, sizeof inputs) != 0)
        {
            value = workOut (inputs);
            from = inputs;
            known = true;
        }
        return value;
    }

private:
    Inputs from {};
    Value value {};
    bool known = false;
};
} // namespace Dulo
