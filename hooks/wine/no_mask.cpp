// The mask key switched off: linked into nuv_nomask.dll instead of
// hooks/mask.cpp, so that the Wine tests can show what a switch does to the
// program in front without it.
#include "hooks/hooks.h"

void MaskLoneAlt(void) {}

void EndLoneAltMask(void) {}
