// The one symbol the shell resolves in this bundle.
#include "Module.h"

ZENT_MODULE_ENTRY(clipboard::Module)
