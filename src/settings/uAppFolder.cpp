#include "settings/uAppFolder.h"
