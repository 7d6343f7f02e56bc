#include "platform/db/Values.h"
