/*
 * Gives the object factory one creator per studio component, so that components can be made from
 * their type name; a static object's constructor does this during static initialisation.
 */
#include "engine/studio/ComponentRegistrations.h"

#include "engine/core/ObjectFactory.h"
#include "engine/studio/ComAttribute.h"
#include "engine/studio/ComAudio.h"
#include "engine/studio/ComController.h"
#include "engine/studio/ComRender.h"

namespace studio
{

namespace
{

// Wraps each class's own create in one function signature, so that they all fit the table's
// creator pointer.
template <typename Component> engine::Ref* createComponent()
{
    return Component::create();
}

// Exists only for the side effect of its constructor.
struct LoadTimeRegistrations
{
    LoadTimeRegistrations() { registerStudioComponents(); }
} s_loadTimeRegistrations;

} // namespace

void registerStudioComponents()
{
    static const struct
    {
        const char* name;
        engine::ObjectFactory::Creator creator;
    } kComponents[] = {
        {"ComRender", &createComponent<ComRender>},
        {"ComAudio", &createComponent<ComAudio>},
        {"ComAttribute", &createComponent<ComAttribute>},
        {"ComController", &createComponent<ComController>},
    };
    auto* factory = engine::ObjectFactory::getInstance();
    for (const auto& entry : kComponents)
    {
        engine::ObjectFactory::Registration registration;
        registration.typeName = entry.name;
        registration.creator = entry.creator;
        factory->registerType(registration);
    }
}

} // namespace studio
