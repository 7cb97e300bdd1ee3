#include "settings/uStoredSettings.h"
