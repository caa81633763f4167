#pragma once

// The service's data model: every record the client decodes from replies.

#include "Shared/APIModels/Industry.h"
#include "Shared/APIModels/Jobs.h"
