#ifndef KELTO_TEST_MARKERSKIN_H
#define KELTO_TEST_MARKERSKIN_H

// The smallest skin a marker can stand on, for tests of what hangs from a model's marker
// (attachments, carried animations, anchors).

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Hierarchy;

// Makes the skin of the name in the animation system's current resource bank: one bone at the
// model's origin, turned as the model is, and one marker of the hash on no bone, at xPlace in the
// model and turned as the model is. A skin of the name that is there already is left as it is.
// Returns the skin, or nullptr where none could be made; *pbMade (when given) says whether this
// call made it.
Kelto_Hierarchy* Kelto_TestMarkerSkin(const char* szName, u32 uMarker, const Kelto_Vector_3& xPlace,
                                      bool* pbMade = nullptr);

#endif
