#pragma once

#include <string>
#include <vector>

namespace engine
{

// The environment of the programs the game starts. The game sets a few variables for itself alone (its GL
// driver's); a program it starts, such as the desktop's browser, gets the user's own values back.
class ChildEnvironment
{
public:
    // Sets `name` to `value` in this process's environment. What it held before the first such call (a value,
    // or none) is what children get.
    static void setForThisProcess(const char* name, const char* value);

    // This process's environment as "NAME=value" entries, each variable set for this process alone back at
    // the user's value, or left out where the user had none.
    static std::vector<std::string> build();
};

} // namespace engine
