#ifndef KELTO_PROJECT_CUTSCENE_H
#define KELTO_PROJECT_CUTSCENE_H

// The game's cutscene: the engine's in every way but one word its chunk stores from version 22
// on, which it reads and has no use for.

#include "kelto/independent/cutscene/kelto_cutscene.h"

class Talmor_Cutscene : public Kelto_Cutscene
{
public:
    explicit Talmor_Cutscene(const Kelto_String& xName);
    ~Talmor_Cutscene() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxBody, u32 uVersion) override;
};

#endif
