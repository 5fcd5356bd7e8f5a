#ifndef KELTO_GUIMENU_LOCK_H
#define KELTO_GUIMENU_LOCK_H

// The one lock of the GUI library. The asynchronous loader's worker reads level files, so GUI
// chunks are read off the main thread while the operator's console and the menu update run on
// it: every GUI chunk reader holds the lock for its chunk, and every GUI entry point of the main
// thread holds it while it touches GUI state. The lock is recursive, so an entry point may call
// another. Code holding it calls no other system that could wait on the loader's thread.
//
//   {
//       Kelto_GUIMenu_Lock xLock;
//       ... read or change GUI state ...
//   }

#include <mutex>

class Kelto_GUIMenu_Lock
{
public:
    Kelto_GUIMenu_Lock() { GetMutex().lock(); }
    ~Kelto_GUIMenu_Lock() { GetMutex().unlock(); }
    Kelto_GUIMenu_Lock(const Kelto_GUIMenu_Lock&) = delete;
    Kelto_GUIMenu_Lock& operator=(const Kelto_GUIMenu_Lock&) = delete;

    static std::recursive_mutex& GetMutex();
};

#endif
