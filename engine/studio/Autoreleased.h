#pragma once

namespace studio
{

// The factories' pattern: a freshly allocated object (null when allocation failed) is initialised by
// `init`; on success it is autoreleased and returned, otherwise deleted and null returned.
template <class T, class Init> T* initAutoreleased(T* object, Init&& init)
{
    if (object != nullptr && init(object))
    {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// The same for objects whose plain init() does all there is to do.
template <class T> T* initAutoreleased(T* object)
{
    return initAutoreleased(object, [](T* made) { return made->init(); });
}

} // namespace studio
