// Reaches into another folder without naming it.
#include "BetaThing.h"
