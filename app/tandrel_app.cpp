#include "app/records.h"
