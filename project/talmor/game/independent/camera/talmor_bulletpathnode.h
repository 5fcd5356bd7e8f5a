#ifndef TALMOR_BULLETPATHNODE_H
#define TALMOR_BULLETPATHNODE_H

// The bullet path entry under the name the camera and message code first gave it.

#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"

#endif
