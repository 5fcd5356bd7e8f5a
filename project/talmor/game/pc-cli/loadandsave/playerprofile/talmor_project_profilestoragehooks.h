#ifndef TALMOR_PROJECT_PROFILESTORAGEHOOKS_H
#define TALMOR_PROJECT_PROFILESTORAGEHOOKS_H

// Profile hooks of the console server that keep no profile: they do nothing.
// Saving and the in-progress test live with the other platform hooks.

void Project_ProfileStorageInitialise();
void Project_ProfileStorageBeforeApply();
void Project_ProfileStorageAfterApply();
void Project_ProfileStorageShutdown();
void Project_ProfileStorageOperation4();
void Project_ProfileStorageOperation5();
void Project_ProfileCommandsRegistered();
void Project_ProfileCreated();

#endif
