#pragma once
#include "render/Drawn.h"
