// A simulator source reaching a library header beside it: the include check refuses it.
#include "../core/directory.h"
