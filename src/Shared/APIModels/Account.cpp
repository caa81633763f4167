#include "Shared/APIModels/Account.h"
