// The mask key that keeps a lone Alt from reaching the program in front.
#include "hooks/hooks.h"

// Not built yet: the switch leaves the program in front as it is.
void MaskLoneAlt(void) {}

void EndLoneAltMask(void) {}
