// Entry points of the display library for programs and the command table.
#pragma once

#include "drawing.h"
#include "elements.h"
#include "lists.h"
#include "menus.h"
#include "popup_menu.h"
#include "printing.h"
#include "view_commands.h"
#include "view_registry.h"
