#include "engine/studio/ComponentRegistrations.h"
#include "engine/studio/FlatLayoutSerializer.h"
#include "engine/widgets/WidgetClasses.h"

// Widgets, studio readers and components are made by name and enter the object factory at program load. A
// program that never names them in code (the game reads no studio file) would have the linker drop their
// files from the static libraries, registrations and all; every program linked with the engine therefore
// asks for this symbol (engine/CMakeLists.txt), which pulls the registrations in.
extern "C" const int quorax_studio_classes_at_load = []
{
    engine::ui::registerWidgetClasses();
    studio::registerStudioReaders();
    studio::registerStudioComponents();
    return 1;
}();
