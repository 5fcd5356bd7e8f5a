#ifndef TALMOR_SKINANIMATION_H
#define TALMOR_SKINANIMATION_H

// The animation instance behind a client object's skin when its skin plays a real one, else the
// object's own animation.

class Kelto_Animation;
class Kelto_ClientEntity_PhysicalObject;

Kelto_Animation* Talmor_GetSkinAnimation(Kelto_ClientEntity_PhysicalObject* pxObject);

#endif
