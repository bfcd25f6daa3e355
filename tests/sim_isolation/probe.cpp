// Compiled as a simulator source is: with the simulator's include folders only. The header
// named by KELVO_PROBE_HEADER is one the simulator may use, which must be found, or one of the
// library's own sources, which must not be.
#include KELVO_PROBE_HEADER
