#pragma once

// The service's data model: every record the client decodes from replies.

#include "Shared/APIModels/Boards.h"
#include "Shared/APIModels/CheckIn.h"
#include "Shared/APIModels/Gallery.h"
#include "Shared/APIModels/Industry.h"
#include "Shared/APIModels/Jobs.h"
#include "Shared/APIModels/Pricing.h"
