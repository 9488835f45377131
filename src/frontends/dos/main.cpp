// Entry of the DOS build.
#include "frontends/dos/dos_platform.h"
#include "platform/host/form_main.h"

int main(int argc, char** argv) { return travo::host::form_main<travo::DosPlatform>(travo::dos_traits(), argc, argv); }
