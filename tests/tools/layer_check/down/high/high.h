#pragma once

#include "down/low/low.h"
