#pragma once

namespace engine
{
namespace ui
{

// Enters every widget class that layout files name into the object factory. Runs once, before main, from the
// widget base's own file: a program that links any widget thus finds all of them by name, even the classes it
// never names in code (which the linker would otherwise leave out, with their registrations). Calling it
// again changes nothing.
void registerWidgetClasses();

} // namespace ui
} // namespace engine
