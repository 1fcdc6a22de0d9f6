#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace engine
{

class Ref;

// Process-wide registry that turns a class name read from a layout file into a live object. Classes that can
// be made by name own one static Registration; constructing it enters the class here. Main thread only.
class ObjectFactory
{
public:
    using Creator = Ref* (*)();

    struct Registration
    {
        Registration() : creator(nullptr) {}
        // Stores the record and enters it into the factory; a name already present keeps its first entry.
        Registration(const std::string& typeName, Creator creator);
        Registration(const Registration& other);
        Registration& operator=(const Registration& other);
        ~Registration();

        std::string typeName;
        Creator creator;
        // Used only when `creator` is null.
        std::function<Ref*()> creatorFunction;
    };

    static ObjectFactory* getInstance();

    // Inserts a copy of the record; an existing name keeps its entry, silently.
    void registerType(const Registration& registration);

    // A new (autoreleased) object, or a reader's shared instance, depending on what the class registered;
    // null for a name nobody registered or a creator that failed. An unknown name is entered empty, which
    // blocks any later registration of it.
    Ref* createObject(const std::string& name);

    // True when the name has a creator (an empty entry left by asking for an unknown name does not count).
    bool isRegistered(const std::string& name) const;

    virtual ~ObjectFactory();

private:
    ObjectFactory();

    std::unordered_map<std::string, Registration> _typeMap;
};

} // namespace engine
