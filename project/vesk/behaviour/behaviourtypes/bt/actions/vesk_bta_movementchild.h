#ifndef VESK_BTA_MOVEMENTCHILD_H
#define VESK_BTA_MOVEMENTCHILD_H

// What the walking actions share: their movement child and the reads of their meta values.
// The brain's factory decides the class of a type-5 child, and a vehicle brain's tank and
// truck movements are no framework movement: they have none of its operations, so a child
// of another class counts as no child at all and is given back at once.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Vector_3;
class Vesk_Behaviour;
class Vesk_Behaviour_Movement;
class Vesk_MetaValue;
struct Kelto_Any_Object;

namespace Vesk_BTA_Movement
{
// The node's direct type-5 child when it is the framework movement; null otherwise.
Vesk_Behaviour_Movement* Find(const Vesk_Behaviour* pxNode);
// A new started type-5 child of the node; null when none is made or it is of another class
// (*pbOtherClass then tells which).
Vesk_Behaviour_Movement* Create(Vesk_Behaviour* pxNode, bool* pbOtherClass = nullptr);
// Stops the node's direct type-5 child, unlinks it and gives it back to the brain's pool.
void Destroy(Vesk_Behaviour* pxNode);

// A meta value resolved for the node and read as the kind asked for; false (the output
// untouched) when it does not resolve or holds another kind.
bool ResolveVector(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxNode, Kelto_Vector_3& rxOut);
bool ResolveFloat(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxNode, f32& rfOut);
bool ResolveObject(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxNode, Kelto_Any_Object& rxOut);
} // namespace Vesk_BTA_Movement

#endif
