// Entry points of the display library for programs and the command table.
#pragma once

#include "elements.h"
#include "view_commands.h"
#include "view_registry.h"
