#ifndef VESK_OBJECTTYPE_H
#define VESK_OBJECTTYPE_H

// Older AI data named the kind of an object by an object-type number; today's
// data stores an entity classification in the low 16 bits of the same word.

#include "kelto/independent/core/kelto_types.h"

// Converts uObjectType into a classification written into the low 16 bits of
// ruClassificationWord, by the behaviour-tree system's rule (the game is asked first).
void Vesk_ObjectTypeToClassification(u32 uObjectType, u32& ruClassificationWord);

#endif
