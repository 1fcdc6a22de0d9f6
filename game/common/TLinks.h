#pragma once

#include <utility>

// A set of links, a struct of std::functions by which an upper area makes or opens what a lower one needs,
// derives from TLinks<Self>. The links in use are all unset until set: once at launch, and by tests the
// same way. Main thread only.
template <class T> class TLinks
{
public:
    static const T& get() { return slot(); }
    static void set(T links) { slot() = std::move(links); }

private:
    static T& slot()
    {
        static T links;
        return links;
    }
};
