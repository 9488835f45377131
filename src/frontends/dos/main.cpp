// Entry of the DOS build.
#include "frontends/dos/dos_platform.h"
#include "frontends/faithful_main.h"

int main(int argc, char** argv) { return travo::faithful_main<travo::DosPlatform>(travo::dos_traits(), argc, argv); }
