#include "Shared/APIModels/Account.h"

#include "moc_Account.cpp"
