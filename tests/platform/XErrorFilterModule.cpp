// The X error filter in a module of its own, loaded and unloaded by its tests while a
// connection it filters stays open, as a host unloads the plug-in's bundle.
#include "XConnectionErrorFilter.h"

extern "C" __attribute__ ((visibility ("default"))) bool vesperonTestModuleDropXErrorsOn (_XDisplay* connection);

bool vesperonTestModuleDropXErrorsOn (_XDisplay* connection)
{
    return vesperon::platform::dropXErrorsOn (connection);
}
