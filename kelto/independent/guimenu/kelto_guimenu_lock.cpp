#include "kelto/independent/guimenu/kelto_guimenu_lock.h"

std::recursive_mutex& Kelto_GUIMenu_Lock::GetMutex()
{
    // Made on first use, so that readers running during static initialisation find it.
    static std::recursive_mutex s_xMutex;
    return s_xMutex;
}
