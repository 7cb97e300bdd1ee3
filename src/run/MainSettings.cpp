#include "run/MainSettings.h"
