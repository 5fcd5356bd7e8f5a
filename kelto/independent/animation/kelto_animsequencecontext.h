#ifndef KELTO_ANIMSEQUENCECONTEXT_H
#define KELTO_ANIMSEQUENCECONTEXT_H

// What an entity tells the game-scene sequence player about itself: the meta
// tags of its current state, which pick each tagged template entry's animation
// and each tagged link's template.

#include "kelto/independent/core/metaelements/kelto_metatag_query.h"

class Kelto_AnimSequenceContext
{
public:
    Kelto_MetaTag_Query m_xQuery;
};

#endif
