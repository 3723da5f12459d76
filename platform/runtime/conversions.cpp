#include "platform/runtime/conversions.h"
