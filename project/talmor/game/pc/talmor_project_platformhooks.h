#ifndef TALMOR_PROJECT_PLATFORMHOOKS_H
#define TALMOR_PROJECT_PLATFORMHOOKS_H

// The game's hooks that the PC platform layer calls.

// Called when the game platform is about to end the process at once.
void Project_BeforePlatformForcedExit();

#endif
