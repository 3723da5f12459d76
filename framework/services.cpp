#include "framework/services.h"
