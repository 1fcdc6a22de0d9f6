/*
 * Generates the accessors of save fields, whose setters also mark the section dirty. The class
 * that expands a macro supplies the member and markDirty(). An add reads through the virtual
 * getter, combines the numbers in savedatascalar and stores through the virtual setter, so an
 * override of either takes part in add and sub too. Two limits act in turn: the type's maximum in
 * the helper, then the field's cap in the setter.
 */
#pragma once

#include <algorithm>
#include <limits>
#include <type_traits>

// The scalar family of a save field: get, set (limited to the cap, marks the section dirty), add and sub.
// add saturates instead of wrapping, so a large amount gives the cap rather than a small number; sub
// never goes below 0. add and sub go through the virtual get and set.
namespace savedatascalar
{

// Compares the amount with the room left above value, so an integer sum is formed only when it
// fits. For an 8-bit unsigned value of 250 and an amount of 10 the room is 5, so the result is
// 255. Expects a value of 0 or more.
template <class T> T addSaturated(T value, T amount)
{
    if constexpr (std::is_integral_v<T>)
    {
        return amount > std::numeric_limits<T>::max() - value ? std::numeric_limits<T>::max()
                                                              : value + amount;
    }
    else
    {
        // Floating-point sums do not wrap, so the cap in the setter is enough here.
        return value + amount;
    }
}

// Takes away no more than value holds: 5 less 8 becomes 5 - 5 = 0. With an unsigned type a plain 5
// - 8 would wrap to a huge number.
template <class T> T subFloored(T value, T amount)
{
    return value - std::min(amount, value);
}

} // namespace savedatascalar

// get##Name##Cap gives the cap to the section's loader too, so a stored number comes in within the range
// that set keeps.
#define QX_SAVEDATA_GETSET(Name, member, Type, cap)                                                          \
    virtual Type get##Name() const                                                                           \
    {                                                                                                        \
        return member;                                                                                       \
    }                                                                                                        \
    virtual void set##Name(Type value)                                                                       \
    {                                                                                                        \
        member = std::min<Type>(value, get##Name##Cap());                                                    \
        markDirty();                                                                                         \
    }                                                                                                        \
    Type get##Name##Cap() const                                                                              \
    {                                                                                                        \
        return cap;                                                                                          \
    }

// With a cap of 999, adding 20 to 990 hands 1010 to the setter, which stores 999; subtracting 20
// from 15 stores 0. An amount of 0 still marks the section dirty, since the setter does not
// compare old and new.
#define QX_SAVEDATA_SCALAR(Name, member, Type, cap)                                                          \
    QX_SAVEDATA_GETSET(Name, member, Type, cap)                                                              \
    virtual void add##Name(Type amount)                                                                      \
    {                                                                                                        \
        set##Name(savedatascalar::addSaturated<Type>(get##Name(), amount));                                  \
    }                                                                                                        \
    virtual void sub##Name(Type amount)                                                                      \
    {                                                                                                        \
        set##Name(savedatascalar::subFloored<Type>(get##Name(), amount));                                    \
    }

// A flag has no cap and no add or sub. Setting the value it already has marks the section dirty as
// well.
#define QX_SAVEDATA_FLAG(Name, member)                                                                       \
    virtual bool is##Name() const                                                                            \
    {                                                                                                        \
        return member;                                                                                       \
    }                                                                                                        \
    virtual void set##Name(bool value)                                                                       \
    {                                                                                                        \
        member = value;                                                                                      \
        markDirty();                                                                                         \
    }
