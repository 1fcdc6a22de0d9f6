#pragma once

namespace studio
{

// Enters "ComRender", "ComAudio", "ComAttribute" and "ComController" into the object factory. Runs at
// program load in every program linked with the engine (StudioLoadTime.cpp). Calling it again changes
// nothing.
void registerStudioComponents();

} // namespace studio
