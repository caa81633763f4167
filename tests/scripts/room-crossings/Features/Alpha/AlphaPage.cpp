// Reaches into another feature by its folder.
#include "Features/Beta/BetaThing.h"
