#pragma once

// The window layer in one include: forms, controls, control arrays, keys and input.

#include "platform/forms/control.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/environment.h"
#include "platform/forms/form.h"
#include "platform/forms/input.h"
#include "platform/forms/keys.h"
