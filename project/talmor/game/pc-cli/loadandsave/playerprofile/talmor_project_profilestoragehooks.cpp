/*
 * Gives the profile hooks empty bodies, so calling them in any order or number changes no state.
 */
#include "project/talmor/game/pc-cli/loadandsave/playerprofile/talmor_project_profilestoragehooks.h"

void Project_ProfileStorageInitialise() {}
void Project_ProfileStorageBeforeApply() {}
void Project_ProfileStorageAfterApply() {}
void Project_ProfileStorageShutdown() {}
void Project_ProfileStorageOperation4() {}
void Project_ProfileStorageOperation5() {}
void Project_ProfileCommandsRegistered() {}
void Project_ProfileCreated() {}
