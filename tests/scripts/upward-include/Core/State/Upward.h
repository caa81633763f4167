#pragma once

// A tree for the include check's own test: this include points up a layer.
#include "Core/State/AppState.h"
#include "Features/Auth/LoginController.h"
#include "Shared/APIClient.h"
