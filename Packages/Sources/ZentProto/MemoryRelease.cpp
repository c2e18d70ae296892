#include "ZentProto/MemoryRelease.h"

#include <malloc.h>

namespace zent {

void giveBackFreeMemory() {
    ::malloc_trim(0);
}

}  // namespace zent
