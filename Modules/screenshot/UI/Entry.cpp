// The one symbol the shell resolves in this bundle.
#include "Module/Module.h"

ZENT_MODULE_ENTRY(screenshot::Module)
