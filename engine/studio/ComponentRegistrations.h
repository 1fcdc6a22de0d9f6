#pragma once

namespace studio
{

// Enters "ComRender", "ComAudio", "ComAttribute" and "ComController" into the object factory. Runs at
// program load when this file is linked in; a program that makes components only by name calls it once
// itself, since nothing else would pull the file in. Calling it again changes nothing.
void registerStudioComponents();

} // namespace studio
