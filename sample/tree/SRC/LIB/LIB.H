#define LIB 1
