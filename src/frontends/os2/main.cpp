// Entry of the OS/2 build.
#include "frontends/faithful_main.h"
#include "frontends/os2/os2_platform.h"

int main(int argc, char** argv) { return travo::faithful_main<travo::Os2Platform>(travo::os2_traits(), argc, argv); }
