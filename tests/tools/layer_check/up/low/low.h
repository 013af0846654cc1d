#pragma once

#include "up/high/high.h"
