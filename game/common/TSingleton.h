#pragma once

// Process-wide managers derive from TSingleton<Self>: the instance comes into being on the first
// getInstance and lives for the rest of the process. Main thread only, so there is no lock.
template <class T> class TSingleton
{
public:
    virtual ~TSingleton() = default;

    static T* getInstance()
    {
        if (!mpInstance)
        {
            mpInstance = new T();
        }
        return mpInstance;
    }

    static inline T* mpInstance = nullptr;
};
