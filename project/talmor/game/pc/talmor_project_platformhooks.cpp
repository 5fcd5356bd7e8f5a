#include "project/talmor/game/pc/talmor_project_platformhooks.h"

void Project_BeforePlatformForcedExit()
{
}
