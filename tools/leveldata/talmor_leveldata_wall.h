#ifndef TALMOR_LEVELDATA_WALL_H
#define TALMOR_LEVELDATA_WALL_H

// The wall a level's floor can carry ("TestLevel83"): a box in the level's physics environment,
// the fixed geometry the server's lines of sight and bodies meet, standing on the floor 8 m on the
// -z side of the start points (x = -2 and 2 at z = 0), 3 m high (y grows downwards), 0.2 m thick
// and reaching 40 m to either side of them. The straight way from a start point to a place 20 m
// behind it (towards -z) goes through it; a way of the same length along it (towards -x) does not.

#include "kelto/independent/core/maths/kelto_bounding_box.h"

static constexpr Kelto_Bounding_Box TALMOR_LEVELDATA_WALL(-40.0f, 40.0f, -3.0f, 0.0f, -8.1f, -7.9f);

#endif
