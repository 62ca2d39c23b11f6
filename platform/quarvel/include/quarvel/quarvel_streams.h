/*
 * Quarvel: the numbering of a frame's random streams.
 *
 * Each invocation's random stream starts from a hash of its pixel, its
 * sample and emission, and its frame's number (qv_FrameNumber). A new
 * context numbers its frames 0, 1, 2, ... as they get their turn; a caller
 * that renders one picture in several frames sets the number of each, so
 * that the picture does not depend on how many frames the context rendered
 * before it.
 */
#ifndef QUARVEL_QUARVEL_STREAMS_H
#define QUARVEL_QUARVEL_STREAMS_H

#include <quarvel/quarvel.h>

/* Frame parameter (qvFrameParameter1i / 1f, qvGetFrameParameteriv / fv):
   the number the next frame takes when it gets its turn; the frame after it
   takes the number after it. 0 for a new context; at least 0, a negative
   value is refused with QV_INVALID_VALUE. */
#define QV_FRAME_NUMBER 0x10313

#endif /* QUARVEL_QUARVEL_STREAMS_H */
